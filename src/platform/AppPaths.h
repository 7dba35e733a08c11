#pragma once

#include <QString>

namespace plova {

// The program's file locations, built once at start-up from the per-user
// documents folder.
struct AppPaths
{
    QString dataFolder;   // documents + "/ORVEN/Temperature/" (trailing slash)
    QString settingsFile; // dataFolder + "ORMX530.ini"
    QString dataLogFile;  // dataFolder + "ORMX530.db"
    QString defaultCsv;   // dataFolder + "Plova.csv"

    // From QStandardPaths::DocumentsLocation; an empty documents folder gives
    // "/ORVEN/Temperature/" as the folder.
    static AppPaths fromDocuments();
    static AppPaths under(const QString &documentsFolder);
};

} // namespace plova
