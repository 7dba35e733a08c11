#include "SmtpSink.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace plova::test {

bool SmtpSink::start(const QString &folder, const Options &options)
{
    QStringList arguments{folder, QStringLiteral("--tls"), options.tls};
    if (!options.certificate.isEmpty())
        arguments << QStringLiteral("--cert") << options.certificate << QStringLiteral("--key") << options.key;
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    arguments << QStringLiteral("--delay") << QString::number(options.delaySeconds) << QStringLiteral("--port")
              << QString::number(options.port);
    if (!launch(qEnvironmentVariable("PLOVA_SMTP_SINK"), arguments))
        return false;
    const std::optional<QString> port = waitForLine(QStringLiteral("port "));
    m_port = port ? port->toInt() : 0;
    return m_port > 0;
}

std::optional<QJsonObject> SmtpSink::waitForMail(int timeoutMs)
{
    const std::optional<QString> path = waitForLine(QStringLiteral("stored "), timeoutMs);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeNetrc(const QString &home, const QString &user, const QString &password)
{
    QFile netrc(home + QStringLiteral("/.netrc"));
    if (!netrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    netrc.write(QStringLiteral("machine 127.0.0.1 login %1 password %2\n").arg(user, password).toUtf8());
    return netrc.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace plova::test
