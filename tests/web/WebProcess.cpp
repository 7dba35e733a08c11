/*
 * Launches the program named by PLOVA_WEB for a test. start writes a fresh settings file, removes
 * PGPASSWORD from the child's environment, launches the program through LineProcess and reads the
 * port it is listening on from its output.
 */
#include "WebProcess.h"

#include "settings/IniFile.h"
#include "support/TestEnv.h"

#include <QProcessEnvironment>

namespace plova::test {

bool WebProcess::available() { return !qEnvironmentVariableIsEmpty("PLOVA_WEB"); }

std::optional<quint16> WebProcess::start(int pgPort, const QString &database, const QMap<QString, QString> &web)
{
    m_settingsPath = freshFolder(QStringLiteral("web")) + QStringLiteral("/plova-web.ini");
    const IniFile settings(m_settingsPath);
    settings.writeString("Web", "Listen", "127.0.0.1");
    settings.writeString("Web", "Port", "0");
    // These are written after the defaults, so a key in web such as Listen or Port replaces them.
    for (auto it = web.begin(); it != web.end(); ++it)
        settings.writeString("Web", it.key(), it.value());
    settings.writeString("Central", "Host", "127.0.0.1");
    settings.writeString("Central", "Port", QString::number(pgPort));
    settings.writeString("Central", "Database", database);
    settings.writeString("Central", "SslMode", "disable");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PGPASSWORD"));
    process().setProcessEnvironment(environment);
    if (!launch(qEnvironmentVariable("PLOVA_WEB"), {"--settings", m_settingsPath}))
        return std::nullopt;
    // A process that starts but does not print this marker within ten seconds counts as not
    // started.
    const std::optional<QString> port = waitForLine("listening on port", 10000);
    if (!port)
        return std::nullopt;
    return quint16(port->toUInt());
}

} // namespace plova::test
