#include "Startup.h"

#include "DataLog.h"

#include <QDir>

namespace plova {

AppPaths RunStartup()
{
    const AppPaths paths = AppPaths::fromDocuments();
    PrepareDataFolder(paths);
    return paths;
}

void PrepareDataFolder(const AppPaths &paths)
{
    QDir().mkpath(paths.dataFolder);
    DataLog(paths.dataLogFile).CreateIfMissing();
}

} // namespace plova
