/*
 * Finds the data paths under the documents folder. It then creates the folder, the data log and
 * its alarm journal table, in that order, when they are missing.
 */
#include "Startup.h"

#include "AlarmJournal.h"
#include "DataLog.h"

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
