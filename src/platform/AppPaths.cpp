/*
 * Builds every file path from one documents folder; fromDocuments passes the user's documents
 * location to under.
 */
#include "platform/AppPaths.h"

#include <QStandardPaths>

namespace plova {

AppPaths AppPaths::fromDocuments()
{
    return under(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

AppPaths AppPaths::under(const QString &documentsFolder)
{
    QString documents = documentsFolder;
    // Trailing slashes are dropped so "/data/" and "/data" give the same folder without a double
    // slash.
    while (documents.endsWith(u'/'))
        documents.chop(1);
    AppPaths paths;
    paths.dataFolder = documents + QStringLiteral("/ORVEN/Temperature/");
    paths.settingsFile = paths.dataFolder + QStringLiteral("ORMX530.ini");
    paths.dataLogFile = paths.dataFolder + QStringLiteral("ORMX530.db");
    paths.defaultCsv = paths.dataFolder + QStringLiteral("Plova.csv");
    return paths;
}

} // namespace plova
