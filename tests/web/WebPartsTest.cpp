// The parts of plova-web that decide who is let in: session tokens and
// their idle time, cookies and form fields as a browser sends them, and
// where the server may listen without a certificate.
#include "settings/IniFile.h"
#include "support/TestEnv.h"
#include "web/HttpParts.h"
#include "web/WebSessions.h"
#include "web/WebSettings.h"

#include <QSet>
#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(WebSessions, TokensAreLongRandomAndEndAfterTheIdleTimeOrALogout)
{
    qint64 now = 0;
    WebSessions sessions(1000, [&] { return now; });
    QSet<QByteArray> tokens;
    for (int i = 0; i < 100; ++i)
        tokens.insert(sessions.add(std::make_shared<WebSession>()));
    EXPECT_EQ(tokens.size(), 100);
    const QByteArray token = *tokens.begin();
    // 32 random bytes in base64url without padding.
    EXPECT_EQ(token.size(), 43);
    EXPECT_EQ(QByteArray::fromBase64(token, QByteArray::Base64UrlEncoding).size(), 32);

    now = 900;
    EXPECT_NE(sessions.find(token), nullptr); // used: its idle time starts again
    now = 1800;
    EXPECT_NE(sessions.find(token), nullptr);
    sessions.dropIdle(); // the other 99 were idle since 0
    EXPECT_EQ(sessions.size(), 1);
    now = 2801;
    EXPECT_EQ(sessions.find(token), nullptr);
    EXPECT_EQ(sessions.size(), 0);

    const QByteArray other = sessions.add(std::make_shared<WebSession>());
    sessions.remove(other);
    EXPECT_EQ(sessions.find(other), nullptr);
    EXPECT_EQ(sessions.find(QByteArray()), nullptr);
}

TEST(HttpParts, CookiesAndFormFieldsAsBrowsersSendThem)
{
    EXPECT_EQ(cookieValue("a=1; plova_session=abc-_9; b=2", "plova_session"), "abc-_9");
    EXPECT_EQ(cookieValue("plova_session_old=x; plova_session=y", "plova_session"), "y");
    EXPECT_EQ(cookieValue("xplova_session=x", "plova_session"), "");
    EXPECT_EQ(cookieValue("", "plova_session"), "");
    EXPECT_EQ(headerValue({{"cOOkie", "a=1"}}, "Cookie"), "a=1");

    // A space comes as '+', a '+' as %2B, other bytes as UTF-8.
    const QByteArray body = "user=J%C3%BCrgen+M&password=a%2Bb+c%26%3D&empty=";
    EXPECT_EQ(formField(body, "user"), QStringLiteral("Jürgen M"));
    EXPECT_EQ(formField(body, "password"), QStringLiteral("a+b c&="));
    EXPECT_TRUE(formField(body, "empty").isEmpty());
    EXPECT_FALSE(formField(body, "empty").isNull());
    EXPECT_TRUE(formField(body, "missing").isNull());

    EXPECT_EQ(sessionCookie("s", "t"), "s=t; Path=/; Secure; HttpOnly; SameSite=Strict");
    EXPECT_TRUE(sessionCookie("s", "").endsWith("; Max-Age=0"));
}

TEST(WebSettings, PlainHttpListensOnLoopbackOnly)
{
    struct Case
    {
        const char *listen, *certificate, *key;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", "", "", true},       {"::1", "", "", true},
        {"0.0.0.0", "", "", false},        {"0.0.0.0", "c.pem", "k.pem", true},
        {"127.0.0.1", "c.pem", "", false}, {"127.0.0.1", "", "k.pem", false},
    };
    for (const Case &c : cases) {
        const IniFile file(test::freshFolder() + QStringLiteral("/plova-web.ini"));
        file.writeString("Web", "Listen", c.listen);
        file.writeString("Web", "Certificate", c.certificate);
        file.writeString("Web", "Key", c.key);
        EXPECT_EQ(webListenProblem(loadWebSettings(file)).isEmpty(), c.allowed)
            << c.listen << " " << c.certificate << " " << c.key;
    }
    // An address that is none falls back to loopback, never to every address.
    const IniFile file(test::freshFolder() + QStringLiteral("/plova-web.ini"));
    file.writeString("Web", "Listen", "not an address");
    EXPECT_TRUE(loadWebSettings(file).address.isLoopback());
}

} // namespace
} // namespace plova
