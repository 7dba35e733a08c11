#include "mail/MailSettings.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

MailSettings usable()
{
    MailSettings s;
    s.server = QStringLiteral("smtp://mail.example.test:587");
    s.tls = MailSettings::Tls::StartTls;
    s.from = QStringLiteral("plova@example.test");
    s.to = QStringLiteral("ops@example.test;night@example.test");
    return s;
}

TEST(MailSettingsTest, SavedValuesComeBackAndOddValuesFallBackOneByOne)
{
    const QString path = test::freshFolder(QStringLiteral("ini")) + QStringLiteral("/ORMX530.ini");
    test::writeBytes(path, "[Alarm]\r\nCommand=logger\r\n");
    EXPECT_EQ(loadMailSettings(IniFile(path)), MailSettings()) << "no section: mail is off";
    EXPECT_FALSE(MailSettings().isOn());

    MailSettings s = usable();
    s.tls = MailSettings::Tls::Tls;
    s.server = QStringLiteral("smtps://mail.example.test:465");
    s.escalateAfterMinutes = 15;
    s.escalateTo = QStringLiteral("boss@example.test");
    s.repeatMinutes = 30;
    s.allClearAt = QTime(7, 30);
    s.caFile = QStringLiteral("site-ca.pem");
    ASSERT_TRUE(saveMailSettings(IniFile(path), s));
    EXPECT_EQ(loadMailSettings(IniFile(path)), s);
    EXPECT_TRUE(test::fileBytes(path).startsWith("[Alarm]\r\nCommand=logger\r\n"));
    EXPECT_TRUE(test::fileBytes(path).contains("TLS=tls\r\n"));
    EXPECT_TRUE(test::fileBytes(path).contains("AllClearAt=07:30\r\n"));

    const struct
    {
        const char *key, *value;
        MailSettings::Tls tls;
        int escalateAfter, repeat;
        QTime allClearAt;
    } cases[] = {
        {"TLS", "STARTTLS", MailSettings::Tls::StartTls, 15, 30, QTime(7, 30)},
        {"TLS", "ssl", MailSettings::Tls::StartTls, 15, 30, QTime(7, 30)},
        {"RepeatMinutes", "-5", MailSettings::Tls::Tls, 15, 0, QTime(7, 30)},
        {"RepeatMinutes", "ten", MailSettings::Tls::Tls, 15, 0, QTime(7, 30)},
        {"EscalateAfterMinutes", "99999999", MailSettings::Tls::Tls, 0, 30, QTime(7, 30)},
        {"AllClearAt", "25:00", MailSettings::Tls::Tls, 15, 30, QTime()},
        {"AllClearAt", "", MailSettings::Tls::Tls, 15, 30, QTime()},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(saveMailSettings(IniFile(path), s));
        ASSERT_TRUE(IniFile(path).writeString(QStringLiteral("Mail"), QLatin1String(c.key), QLatin1String(c.value)));
        const MailSettings loaded = loadMailSettings(IniFile(path));
        EXPECT_EQ(loaded.tls, c.tls) << c.key << "=" << c.value;
        EXPECT_EQ(loaded.escalateAfterMinutes, c.escalateAfter) << c.key << "=" << c.value;
        EXPECT_EQ(loaded.repeatMinutes, c.repeat) << c.key << "=" << c.value;
        EXPECT_EQ(loaded.allClearAt, c.allClearAt) << c.key << "=" << c.value;
        EXPECT_EQ(loaded.server, s.server);
    }
}

TEST(MailSettingsTest, ProblemsNameTheFirstValueThatCannotBeUsed)
{
    const struct
    {
        const char *what;
        std::function<void(MailSettings &)> change;
        const char *problem;
    } cases[] = {
        {"usable", [](MailSettings &) {}, ""},
        {"off", [](MailSettings &s) { s = MailSettings(); }, ""},
        {"no port", [](MailSettings &s) { s.server = QStringLiteral("smtp://mail.example.test"); },
         "The server must be smtp://host:port or smtps://host:port."},
        {"another scheme", [](MailSettings &s) { s.server = QStringLiteral("http://mail.example.test:80"); },
         "The server must be smtp://host:port or smtps://host:port."},
        {"a login in the URL",
         [](MailSettings &s) { s.server = QStringLiteral("smtp://me:secret@mail.example.test:587"); },
         "The server must be smtp://host:port or smtps://host:port."},
        {"smtps with starttls", [](MailSettings &s) { s.server = QStringLiteral("smtps://mail.example.test:465"); },
         "TLS \"tls\" goes with an smtps:// server, \"none\" and \"starttls\" with smtp://."},
        {"no recipient", [](MailSettings &s) { s.to = QStringLiteral(" ; "); }, "To needs an address."},
        {"a header smuggled in", [](MailSettings &s) { s.to = QStringLiteral("ops@example.test\r\nBcc: x@y.test"); },
         "To: \"ops@example.test\r\nBcc: x@y.test\" is not an e-mail address."},
        {"two senders", [](MailSettings &s) { s.from = QStringLiteral("a@example.test;b@example.test"); },
         "From takes one address."},
        {"escalation to nobody", [](MailSettings &s) { s.escalateAfterMinutes = 10; },
         "Escalation needs an address to escalate to."},
    };
    for (const auto &c : cases) {
        MailSettings s = usable();
        c.change(s);
        EXPECT_EQ(mailSettingsProblem(s), QString::fromUtf8(c.problem)) << c.what;
    }
}

TEST(MailSettingsTest, AddressListsSplitAtSemicolonsAndDropBlanks)
{
    EXPECT_EQ(mailAddresses(QStringLiteral(" a@x.test ;; b@x.test; ")), (QStringList{"a@x.test", "b@x.test"}));
    EXPECT_TRUE(mailAddresses(QString()).isEmpty());
}

} // namespace
} // namespace plova
