/*
 * Checks loadAlarmSettings, saveAlarmSettings and alarmSettingsProblem against an ORMX530.ini that
 * already holds MAIN and Tag sections. Loading without an Alarm section gives the defaults. A
 * saved set reads back equal and lands after the untouched bytes. Each stored value outside its
 * range falls back on its own, and the range check reports one message at a time.
 */
#include "settings/AlarmSettings.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

class AlarmSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = test::freshFolder(QStringLiteral("ini")) + QStringLiteral("/ORMX530.ini");
        // CRLF line ends and other sections let the tests check that saving adds its section in
        // the same style and leaves these bytes as they are.
        test::writeBytes(
            path, "[MAIN]\r\nREADER=NAME001,Bench,1,127.0.0.1,4001,0,0,0\r\n[Tag]\r\n0001=NAME001,Tank 1,E004\r\n");
    }
    QByteArray contents() const { return test::fileBytes(path); }
    QString path;
};

TEST_F(AlarmSettingsTest, MissingSectionMeansTheDefaults)
{
    const AlarmSettings loaded = loadAlarmSettings(IniFile(path));
    EXPECT_EQ(loaded, AlarmSettings());
    EXPECT_EQ(loaded.temperatureDeadband, 0.5);
    EXPECT_EQ(loaded.humidityDeadband, 1);
    EXPECT_EQ(loaded.silenceSeconds, 120);
    EXPECT_EQ(loaded.linkLossSeconds, 10);
    EXPECT_TRUE(loaded.frontOnEveryBlink);
    EXPECT_TRUE(loaded.command.isEmpty());
}

TEST_F(AlarmSettingsTest, SavedValuesComeBackAndTheOtherSectionsStayAsTheyWere)
{
    const QByteArray before = contents();
    AlarmSettings s;
    s.temperatureDeadband = 0.25;
    s.humidityDeadband = 2.5;
    s.silenceSeconds = 300;
    s.linkLossSeconds = 30;
    // Quotes and a comma in the command must survive the round trip unchanged.
    s.command = QStringLiteral("/usr/bin/logger -t plova \"alarm, raised\"");
    s.frontOnEveryBlink = false;
    s.askForComment = true;
    ASSERT_TRUE(saveAlarmSettings(IniFile(path), s));
    EXPECT_EQ(loadAlarmSettings(IniFile(path)), s);
    EXPECT_TRUE(contents().startsWith(before));
    // The new section follows the file's CRLF style, and 0.25 is written as given.
    EXPECT_TRUE(contents().contains("[Alarm]\r\nTemperatureDeadband=0.25\r\n"));
}

TEST_F(AlarmSettingsTest, ValuesOutOfRangeOrNotNumbersFallBackOneByOne)
{
    const struct
    {
        const char *key, *value;
        double temperatureBand, humidityBand;
        int silence, linkLoss;
    } cases[] = {
        {"TemperatureDeadband", "-0.5", 0.5, 1, 120, 10},    {"TemperatureDeadband", "10.5", 0.5, 1, 120, 10},
        {"TemperatureDeadband", "0,7", 0.5, 1, 120, 10},     {"TemperatureDeadband", "nan", 0.5, 1, 120, 10},
        {"TemperatureDeadband", "10", 10, 1, 120, 10},       {"HumidityDeadband", "21", 0.5, 1, 120, 10},
        {"HumidityDeadband", "0", 0.5, 0, 120, 10},          {"NoReadingSeconds", "9", 0.5, 1, 120, 10},
        {"NoReadingSeconds", "86401", 0.5, 1, 120, 10},      {"NoReadingSeconds", "1.5e2", 0.5, 1, 120, 10},
        {"NoReadingSeconds", " 600 ", 0.5, 1, 600, 10},      {"LinkLossSeconds", "0", 0.5, 1, 120, 10},
        {"LinkLossSeconds", "3601", 0.5, 1, 120, 10},        {"LinkLossSeconds", "", 0.5, 1, 120, 10},
        {"LinkLossSeconds", "99999999999", 0.5, 1, 120, 10},
    };
    const IniFile file(path);
    // The section is erased before each case, so only the one key written can move its field off
    // the default. For example, TemperatureDeadband=10 is kept while 10.5 falls back to 0.5, and
    // HumidityDeadband=0 is kept. "0,7" and "1.5e2" are not accepted as numbers, NoReadingSeconds
    // sets silenceSeconds, and " 600 " is read after trimming.
    for (const auto &c : cases) {
        ASSERT_TRUE(file.eraseSection("Alarm"));
        ASSERT_TRUE(file.writeString("Alarm", c.key, c.value));
        const AlarmSettings s = loadAlarmSettings(file);
        EXPECT_EQ(s.temperatureDeadband, c.temperatureBand) << c.key << "=" << c.value;
        EXPECT_EQ(s.humidityDeadband, c.humidityBand) << c.key << "=" << c.value;
        EXPECT_EQ(s.silenceSeconds, c.silence) << c.key << "=" << c.value;
        EXPECT_EQ(s.linkLossSeconds, c.linkLoss) << c.key << "=" << c.value;
    }
}

TEST_F(AlarmSettingsTest, TheRangeCheckNamesTheFirstValueOutOfRange)
{
    AlarmSettings s;
    EXPECT_TRUE(alarmSettingsProblem(s).isEmpty());
    s.linkLossSeconds = 0;
    // With both fields out of range the humidity message wins, so the deadbands are checked before
    // the link loss time.
    EXPECT_EQ(alarmSettingsProblem(s), "The link loss time must be between 1 and 3600.");
    s.humidityDeadband = 25;
    EXPECT_EQ(alarmSettingsProblem(s), "The humidity deadband must be between 0 and 20.");
}

} // namespace
} // namespace plova
