/*
 * Builds the file locations and makes sure the data folder, data log and alarm journal table exist
 * before the rest of the program uses them.
 */
#include "program/Startup.h"

#include "datalog/AlarmJournal.h"
#include "datalog/DataLog.h"

#include <QDir>

namespace plova {

AppPaths runStartup()
{
    const AppPaths paths = AppPaths::fromDocuments();
    prepareDataFolder(paths);
    return paths;
}

void prepareDataFolder(const AppPaths &paths)
{
    QDir().mkpath(paths.dataFolder);
    DataLog(paths.dataLogFile).createIfMissing();
    AlarmJournal::createTableIfMissing(paths.dataLogFile);
}

} // namespace plova
