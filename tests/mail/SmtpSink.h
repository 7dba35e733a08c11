#pragma once

#include "support/LoopbackCertificate.h"

#include "support/LineProcess.h"

#include <QJsonObject>
#include <optional>

namespace plova::test {

// smtp_sink.py (aiosmtpd) as a child process on loopback, storing what it
// accepts in a folder; found through PLOVA_SMTP_SINK.
class SmtpSink : public LineProcess
{
public:
    struct Options
    {
        QString tls = QStringLiteral("starttls");
        QString certificate;
        QString key;
        QString user;
        QString password;
        double delaySeconds = 0;
        int port = 0; // 0: any free one
    };

    // Starts it and waits until it listens; false when it does not.
    bool start(const QString &folder, const Options &options);
    int port() const { return m_port; }

    // The next message it stores (from, to, subject, body, messageId), waiting
    // up to timeoutMs; nullopt when none comes.
    std::optional<QJsonObject> waitForMail(int timeoutMs = 10000);

private:
    int m_port = 0;
};

// Writes home's .netrc (mode 0600) with the login for 127.0.0.1.
bool writeNetrc(const QString &home, const QString &user, const QString &password);

} // namespace plova::test
