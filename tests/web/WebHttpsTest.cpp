// plova-web over HTTPS with a certificate and key from its settings: the
// login page and a login over TLS, nothing over plain HTTP, and a settings
// file whose certificate cannot be read refused at start.
#include "WebProcess.h"
#include "support/LoopbackCertificate.h"
#include "support/PgSuite.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace plova {
namespace {

using test::WebProcess;

// Each test gets a database from PgSuite and a fresh folder holding a loopback certificate and
// key.
class WebHttpsTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        // The skip comes before PgSuite::SetUp, so no database starts when plova-web is not set.
        if (!WebProcess::available())
            GTEST_SKIP() << "PLOVA_WEB is not set";
        PgSuite::SetUp();
        m_folder = test::freshFolder(QStringLiteral("tls"));
        // Writes server.pem and server.key into the folder; both go into the web settings.
        ASSERT_TRUE(test::makeLoopbackCertificate(m_folder));
    }

    // A request that trusts the test's own certificate; finished or failed.
    std::unique_ptr<QNetworkReply> send(const QUrl &url, const QByteArray &body = {})
    {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Trusts only the test certificate as authority, so the TLS handshake verifies against it.
        tls.setCaCertificates(QSslCertificate::fromPath(m_folder + QStringLiteral("/server.pem")));
        request.setSslConfiguration(tls);
        // Redirects are not followed, so the login's 303 and its Location can be checked.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // A null body sends a GET; any non-null body, even an empty one, sends a POST.
        std::unique_ptr<QNetworkReply> reply(body.isNull() ? m_network.get(request) : m_network.post(request, body));
        // The reply is returned even if it has not finished within 30 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
        return reply;
    }

    static int status(QNetworkReply &reply)
    {
        // Gives 0 when no HTTP status arrived, as on a failed connection or handshake.
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QString m_folder;
    QNetworkAccessManager m_network;
};

TEST_F(WebHttpsTest, ServesTheLoginOverTlsOnlyWithTheCertificateOfItsSettings)
{
    // A login role for the form below; a null result means psql failed.
    ASSERT_FALSE(psql("CREATE ROLE supervisor LOGIN PASSWORD 'viewer-secret'").isNull());
    WebProcess web;
    // start returns the listening port, or nothing when the server fails to start.
    const std::optional<quint16> port = web.start(
        server().port(), database(), {{"Certificate", m_folder + "/server.pem"}, {"Key", m_folder + "/server.key"}});
    ASSERT_TRUE(port) << qPrintable(web.errorOutput());

    const auto page = send(QUrl(QStringLiteral("https://127.0.0.1:%1/login").arg(*port)));
    EXPECT_EQ(page->error(), QNetworkReply::NoError) << qPrintable(page->errorString());
    EXPECT_EQ(status(*page), 200);
    EXPECT_TRUE(page->readAll().contains("name=\"password\""));
    // Over TLS the server sends a Strict-Transport-Security header.
    EXPECT_TRUE(page->rawHeader("Strict-Transport-Security").startsWith("max-age="));

    const auto login =
        send(QUrl(QStringLiteral("https://127.0.0.1:%1/login").arg(*port)), "user=supervisor&password=viewer-secret");
    EXPECT_EQ(status(*login), 303);
    EXPECT_EQ(login->rawHeader("Location"), "/");
    // The session cookie is marked Secure.
    EXPECT_TRUE(login->rawHeader("Set-Cookie").contains("; Secure;"));

    // Plain HTTP to the TLS port gets no HTTP reply: an error and status 0.
    const auto plain = send(QUrl(QStringLiteral("http://127.0.0.1:%1/login").arg(*port)));
    EXPECT_NE(plain->error(), QNetworkReply::NoError);
    EXPECT_EQ(status(*plain), 0);
    EXPECT_TRUE(web.stop());
}

TEST_F(WebHttpsTest, ACertificateThatCannotBeReadStopsTheStart)
{
    // Cutting the certificate file to zero bytes leaves nothing to read.
    QFile::resize(m_folder + QStringLiteral("/server.pem"), 0);
    WebProcess web;
    EXPECT_FALSE(web.start(server().port(), database(),
                           {{"Certificate", m_folder + "/server.pem"}, {"Key", m_folder + "/server.key"}}));
    // The server exits with code 2 and names the certificate in its error output.
    EXPECT_EQ(web.waitForExit(10000), 2);
    EXPECT_TRUE(web.errorOutput().contains(QStringLiteral("Cannot read a certificate from")))
        << qPrintable(web.errorOutput());
}

} // namespace
} // namespace plova
