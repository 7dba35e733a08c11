/*
 * Runs openssl to write a new RSA key and a certificate valid for two days whose subject and
 * subject alternative name are the IP 127.0.0.1.
 */
#include "support/LoopbackCertificate.h"

#include <QProcess>

namespace plova::test {

bool makeLoopbackCertificate(const QString &folder)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/server.key", "-out", folder + "/server.pem"});
    // Waits up to 60 s; a crash or nonzero exit counts as failure.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

} // namespace plova::test
