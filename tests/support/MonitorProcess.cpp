/*
 * Starts the program named by PLOVA_MONITOR with HOME and XDG_CONFIG_HOME pointing into a chosen
 * folder, and reads its output through LineProcess.
 */
#include "support/MonitorProcess.h"

#include <QFileInfo>
#include <QProcessEnvironment>

namespace plova::test {

QString MonitorProcess::path() { return qEnvironmentVariable("PLOVA_MONITOR"); }

// Empty or missing PLOVA_MONITOR, or a file that cannot be executed, means unavailable.
bool MonitorProcess::available() { return !path().isEmpty() && QFileInfo(path()).isExecutable(); }

bool MonitorProcess::start(const QString &home, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The environment must be in place before launch, which starts the process.
    process().setProcessEnvironment(environment);
    return available() && launch(path(), arguments);
}

} // namespace plova::test
