#include "settings/MonitorOptions.h"
#include "settings/IniFile.h"

#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace plova;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MonitorOptionsTest, SubZeroIsOnOnlyForAStoredOne)
{
    const struct
    {
        const char *file;
        bool on;
    } cases[] = {
        {"[Options]\nSubZero=1\n", true},   {"[options]\nsubzero = 1 \n", true},
        {"[Options]\nSubZero=0\n", false},  {"[Options]\nSubZero=yes\n", false},
        {"[Options]\nSubZero=-1\n", false}, {"[Options]\nSubZero=\n", false},
        {"[MAIN]\nSubZero=1\n", false},     {"", false},
    };
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    for (const auto &c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        file.close();
        EXPECT_EQ(readSubZero(IniFile(path)), c.on) << c.file;
    }
    EXPECT_FALSE(readSubZero(IniFile(path + QStringLiteral(".missing"))));
}

TEST(MonitorOptionsTest, WritingAddsItsOwnSectionAndLeavesTheOthers)
{
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    const QByteArray before = "[MAIN]\r\nREADER=NAME001,R,1,127.0.0.1,5001,0,0,0\r\n[Tag]\r\n0001=NAME001,F,E004\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    ASSERT_TRUE(writeSubZero(IniFile(path), true));
    EXPECT_TRUE(readSubZero(IniFile(path)));
    EXPECT_TRUE(contents(path).startsWith(before));
    ASSERT_TRUE(writeSubZero(IniFile(path), false));
    EXPECT_FALSE(readSubZero(IniFile(path)));
    EXPECT_EQ(contents(path), before + "[Options]\r\nSubZero=0\r\n");
}

} // namespace
