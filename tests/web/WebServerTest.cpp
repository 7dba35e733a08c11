// plova-web as a process: over HTTPS with a certificate and key from its
// settings (the login page and a login over TLS, nothing over plain HTTP), a
// settings file whose certificate cannot be read refused at start, and a
// session whose connection to the database is lost ended.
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

class WebServerTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        if (!WebProcess::available())
            GTEST_SKIP() << "PLOVA_WEB is not set";
        PgSuite::SetUp();
        m_folder = test::freshFolder(QStringLiteral("tls"));
        ASSERT_TRUE(test::makeLoopbackCertificate(m_folder));
    }

    // A request that trusts the test's own certificate; finished or failed.
    std::unique_ptr<QNetworkReply> send(const QUrl &url, const QByteArray &body = {})
    {
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_folder + QStringLiteral("/server.pem")));
        request.setSslConfiguration(tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        std::unique_ptr<QNetworkReply> reply(body.isNull() ? m_network.get(request) : m_network.post(request, body));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
        return reply;
    }

    static int status(QNetworkReply &reply)
    {
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QString m_folder;
    QNetworkAccessManager m_network;
};

TEST_F(WebServerTest, ServesTheLoginOverTlsOnlyWithTheCertificateOfItsSettings)
{
    ASSERT_FALSE(psql("CREATE ROLE supervisor LOGIN PASSWORD 'viewer-secret'").isNull());
    WebProcess web;
    const std::optional<quint16> port = web.start(
        server().port(), database(), {{"Certificate", m_folder + "/server.pem"}, {"Key", m_folder + "/server.key"}});
    ASSERT_TRUE(port) << qPrintable(web.errorOutput());

    const auto page = send(QUrl(QStringLiteral("https://127.0.0.1:%1/login").arg(*port)));
    EXPECT_EQ(page->error(), QNetworkReply::NoError) << qPrintable(page->errorString());
    EXPECT_EQ(status(*page), 200);
    EXPECT_TRUE(page->readAll().contains("name=\"password\""));
    EXPECT_TRUE(page->rawHeader("Strict-Transport-Security").startsWith("max-age="));

    const auto login =
        send(QUrl(QStringLiteral("https://127.0.0.1:%1/login").arg(*port)), "user=supervisor&password=viewer-secret");
    EXPECT_EQ(status(*login), 303);
    EXPECT_EQ(login->rawHeader("Location"), "/");
    EXPECT_TRUE(login->rawHeader("Set-Cookie").contains("; Secure;"));

    const auto plain = send(QUrl(QStringLiteral("http://127.0.0.1:%1/login").arg(*port)));
    EXPECT_NE(plain->error(), QNetworkReply::NoError);
    EXPECT_EQ(status(*plain), 0);
    EXPECT_TRUE(web.stop());
}

TEST_F(WebServerTest, ACertificateThatCannotBeReadStopsTheStart)
{
    QFile::resize(m_folder + QStringLiteral("/server.pem"), 0);
    WebProcess web;
    EXPECT_FALSE(web.start(server().port(), database(),
                           {{"Certificate", m_folder + "/server.pem"}, {"Key", m_folder + "/server.key"}}));
    EXPECT_EQ(web.waitForExit(10000), 2);
    EXPECT_TRUE(web.errorOutput().contains(QStringLiteral("Cannot read a certificate from")))
        << qPrintable(web.errorOutput());
}

TEST_F(WebServerTest, ASessionWhoseConnectionIsLostEndsAndTheLoginIsAskedForAgain)
{
    ASSERT_FALSE(psql("CREATE ROLE supervisor LOGIN PASSWORD 'viewer-secret'").isNull());
    WebProcess web;
    const std::optional<quint16> port = web.start(server().port(), database());
    ASSERT_TRUE(port) << qPrintable(web.errorOutput());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(*port);
    const auto login = send(QUrl(base + "/login"), "user=supervisor&password=viewer-secret");
    ASSERT_EQ(status(*login), 303);
    const QByteArray cookie = login->rawHeader("Set-Cookie").split(';').value(0);

    const auto journal = [&] {
        QNetworkRequest request(QUrl(base + "/api/audit"));
        request.setRawHeader("Cookie", cookie);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 30000));
        return status(*reply);
    };
    // No audit trail yet: the server's refusal is no lost connection.
    EXPECT_EQ(journal(), 502);
    EXPECT_EQ(journal(), 502);
    server().stop();
    // The request that finds the connection broken may still say so as a
    // failed read; the next is refused, and so is every one after it.
    const int first = journal();
    EXPECT_TRUE(first == 502 || first == 401) << first;
    EXPECT_EQ(journal(), 401);
    ASSERT_TRUE(server().start()) << qPrintable(server().error());
    EXPECT_EQ(journal(), 401);
    EXPECT_TRUE(web.stop());
}

} // namespace
} // namespace plova
