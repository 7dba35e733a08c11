/*
 * Checks the SubZero and GapMinutes options read from ORMX530.ini, and that writeSubZero adds its
 * own section after the existing bytes. Each case rewrites the file and reads through a new
 * IniFile, and a missing file gives the defaults.
 */
#include "settings/MonitorOptions.h"
#include "settings/IniFile.h"
#include "settings/MonitorSettings.h"

#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace plova;

namespace {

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
    // Only the value 1 in the Options section turns SubZero on, whatever the case of the names or
    // the blanks around the value. yes, -1, empty, or a key in another section leave it off.
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    for (const auto &c : cases) {
        test::writeBytes(path, c.file);
        EXPECT_EQ(readSubZero(IniFile(path)), c.on) << c.file;
    }
    EXPECT_FALSE(readSubZero(IniFile(path + QStringLiteral(".missing"))));
}

TEST(MonitorOptionsTest, GapMinutesFromTheReportSectionWithinItsRange)
{
    const struct
    {
        const char *file;
        int minutes;
    } cases[] = {
        {"[Report]\nGapMinutes=12\n", 12},     {"[report]\ngapminutes = 1 \n", 1},
        {"[Report]\nGapMinutes=1440\n", 1440}, {"[Report]\nGapMinutes=0\n", 5},
        {"[Report]\nGapMinutes=1441\n", 5},    {"[Report]\nGapMinutes=ten\n", 5},
        {"[Options]\nGapMinutes=12\n", 5},     {"", 5},
    };
    // GapMinutes is read only from Report and kept from 1 to 1440. 0, 1441, text or a missing key
    // give 5, the value checked by name as kDefaultGapMinutes below.
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    for (const auto &c : cases) {
        test::writeBytes(path, c.file);
        EXPECT_EQ(readGapMinutes(IniFile(path)), c.minutes) << c.file;
    }
    EXPECT_EQ(readGapMinutes(IniFile(path + QStringLiteral(".missing"))), MonitorSettings::kDefaultGapMinutes);
}

TEST(MonitorOptionsTest, WritingAddsItsOwnSectionAndLeavesTheOthers)
{
    const QString path = test::freshFolder() + QStringLiteral("/ORMX530.ini");
    const QByteArray before = "[MAIN]\r\nREADER=NAME001,R,1,127.0.0.1,5001,0,0,0\r\n[Tag]\r\n0001=NAME001,F,E004\r\n";
    test::writeBytes(path, before);

    ASSERT_TRUE(writeSubZero(IniFile(path), true));
    EXPECT_TRUE(readSubZero(IniFile(path)));
    EXPECT_TRUE(test::fileBytes(path).startsWith(before));
    // Writing false stores SubZero=0 rather than deleting the key, and the added section uses the
    // file's CRLF.
    ASSERT_TRUE(writeSubZero(IniFile(path), false));
    EXPECT_FALSE(readSubZero(IniFile(path)));
    EXPECT_EQ(test::fileBytes(path), before + "[Options]\r\nSubZero=0\r\n");
}

} // namespace
