#pragma once

#include "support/LineProcess.h"

#include <QMap>
#include <QString>
#include <optional>

namespace plova::test {

// plova-web as a child process of a test, from PLOVA_WEB: its settings file
// written in a fresh folder, the central database on the test's server.
class WebProcess : public LineProcess
{
public:
    // True when PLOVA_WEB names the program.
    static bool available();

    // Writes the settings (a free loopback port, the central database
    // `database` on `pgPort`, and the keys of section Web in `web`) and
    // starts it without PGPASSWORD, so that only a visitor's password logs
    // in; the port it listens on, or nothing when it did not start.
    std::optional<quint16> start(int pgPort, const QString &database, const QMap<QString, QString> &web = {});
    const QString &settingsPath() const { return m_settingsPath; }

private:
    QString m_settingsPath;
};

} // namespace plova::test
