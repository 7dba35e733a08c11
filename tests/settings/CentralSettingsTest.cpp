/*
 * Checks that loadCentralSettings reads the Central section key by key, with each unusable or
 * missing key falling back to its default on its own. It also checks that saveCentralSettings
 * writes values that load back equal.
 */
#include "settings/CentralSettings.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace plova {
namespace {

// Writes the raw text over the file each time. If the file cannot be opened, a default-constructed
// CentralSettings is returned instead.
CentralSettings loadFrom(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text);
    file.close();
    return loadCentralSettings(IniFile(path));
}

TEST(CentralSettingsTest, KeysThatAreMissingOrUnusableFallBackOneByOne)
{
    // The default station is the machine host name cut to 63 characters, which matches the 63
    // allowed and 64 refused station lengths in the cases.
    const QString host = QSysInfo::machineHostName().left(63);
    const struct
    {
        QByteArray section;
        QString station, host;
        int port;
        QString database, sslMode;
    } cases[] = {
        {"", host, "", 5432, "plova", "prefer"},
        {"Station= Room 1 \nHost= db.local \nPort= 6543 \nDatabase= plant \nSslMode= require \n", "Room 1", "db.local",
         6543, "plant", "require"},
        {"Port=0\nDatabase=\nSslMode=\n", host, "", 5432, "plova", "prefer"},
        {"Port=65536\nSslMode=always\n", host, "", 5432, "plova", "prefer"},
        {"Port=5433x\nStation=" + QByteArray(64, 'S') + "\n", host, "", 5432, "plova", "prefer"},
        {"Port=65535\nStation=" + QByteArray(63, 'S') + "\n", QString(63, u'S'), "", 65535, "plova", "prefer"},
    };
    // Blanks around values are trimmed. Ports 0, 65536 and "5433x" fall back to 5432, while 65535
    // is kept. An empty Database or SslMode, or SslMode=always, gives plova and prefer, and the
    // host stays empty unless set.
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    for (const auto &c : cases) {
        const CentralSettings s = loadFrom(path, QByteArray("[Central]\n") + c.section);
        EXPECT_EQ(s.station, c.station) << c.section.constData();
        EXPECT_EQ(s.host, c.host) << c.section.constData();
        EXPECT_EQ(s.port, c.port) << c.section.constData();
        EXPECT_EQ(s.database, c.database) << c.section.constData();
        EXPECT_EQ(s.sslMode, c.sslMode) << c.section.constData();
    }
    EXPECT_EQ(loadCentralSettings(IniFile(path + QStringLiteral(".missing"))).station, host);
}

TEST(CentralSettingsTest, SavedSettingsComeBack)
{
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    CentralSettings s;
    s.station = QStringLiteral("Cold room 2");
    s.host = QStringLiteral("127.0.0.1");
    s.port = 6543;
    s.database = QStringLiteral("plant");
    s.user = QStringLiteral("station");
    s.sslMode = QStringLiteral("verify-full");
    ASSERT_TRUE(saveCentralSettings(IniFile(path), s));
    // The user field, not stored by any case above, must also come back.
    EXPECT_EQ(loadCentralSettings(IniFile(path)), s);
}

} // namespace
} // namespace plova
