#pragma once

#include "support/LineProcess.h"

namespace plova::test {

// plova-monitor as a child process of a test, with its documents folder
// under a home folder of the test's choosing.
class MonitorProcess : public LineProcess
{
public:
    // True when PLOVA_MONITOR names the program.
    static bool available();
    static QString path();

    // Starts it with HOME (and XDG_CONFIG_HOME below it) set to home, so its
    // documents folder is home + "/Documents".
    bool start(const QString &home, const QStringList &arguments);
    qint64 processId() { return process().processId(); }
};

} // namespace plova::test
