/*
 * Covers TagLimits, the per-tag temperature and humidity limits with an alarm delay, in three
 * forms. The stored comma text is parsed and written back by parse and toStored. The typed texts
 * are checked by readTagLimits against ranges that depend on the sub-zero option. TagLimitStore
 * keeps one TagLimit entry per tag UID in the settings file beside the Tag section; its tests
 * write the file directly, then check values through the store, a second store on the same path
 * and the raw IniFile.
 */
#include "settings/TagLimits.h"
#include "settings/TagLimitStore.h"

#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace plova;

namespace {

// Builds limits in stored field order: temperature low and high, humidity low and high, then the
// delay in minutes. An empty optional is a limit not set.
TagLimits limitsOf(std::optional<double> tLow, std::optional<double> tHigh, std::optional<double> hLow,
                   std::optional<double> hHigh, int delay)
{
    return TagLimits{tLow, tHigh, hLow, hHigh, delay};
}

TEST(TagLimitsTest, StoredValuesReadAndWriteBack)
{
    const struct
    {
        const char *stored;
        TagLimits limits;
        const char *written; // what toStored() gives for them
    } cases[] = {
        {"2,8,,,5", limitsOf(2, 8, {}, {}, 5), "2,8,,,5"},
        {"-25,-15,,,0", limitsOf(-25, -15, {}, {}, 0), "-25,-15,,,0"},
        {"2.5,7.5,30,70.5,0", limitsOf(2.5, 7.5, 30, 70.5, 0), "2.5,7.5,30,70.5,0"},
        {" 2 , 8 ,,,", limitsOf(2, 8, {}, {}, 0), "2,8,,,0"},
        {",,40,,1440", limitsOf({}, {}, 40, {}, 1440), ",,40,,1440"},
        {"-60,100,1,100,0", limitsOf(-60, 100, 1, 100, 0), "-60,100,1,100,0"},
        {"8.0,,,,", limitsOf(8, {}, {}, {}, 0), "8,,,,0"},
        {"-0,,,,", limitsOf(0, {}, {}, {}, 0), "0,,,,0"},
    };
    // Stored text has five comma fields, with blanks around them trimmed. toStored writes whole
    // numbers without a decimal point, -0 as 0 and an empty delay as 0, and its text must parse
    // back to the same limits.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<TagLimits> parsed = TagLimits::parse(QString::fromLatin1(c.stored));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.limits);
        EXPECT_EQ(parsed->toStored(), QString::fromLatin1(c.written));
        EXPECT_EQ(TagLimits::parse(parsed->toStored()), parsed);
    }
}

TEST(TagLimitsTest, MalformedStoredValuesGiveNoLimits)
{
    const char *const cases[] = {
        "",             // nothing
        ",,,,",         // no limit set
        ",,,,5",        // a delay with nothing to delay
        "2,8,,",        // a field short
        "2,8,,,5,1",    // a field over
        "2,8",          // the old two-field form
        "two,8,,,0",    // not a number
        "2.25,8,,,0",   // two decimals
        "2.,8,,,0",     // a point without a decimal
        ".5,8,,,0",     // a decimal without a whole part
        "1e1,20,,,0",   // exponent
        "8,2,,,0",      // low above high
        "8,8,,,0",      // low at high
        ",,60,40,0",    // humidity low above high
        "-61,8,,,0",    // below any temperature limit
        "2,101,,,0",    // above any temperature limit
        ",,0,50,0",     // humidity below 1
        ",,50,100.5,0", // humidity above 100
        "2,8,,,-1",     // negative delay
        "2,8,,,1.5",    // delay in part minutes
        "2,8,,,1441",   // delay over a day
        "2,8,,,five",   // delay not a number
    };
    // Each text breaks the one rule of the stored form named in its comment, and parse gives no
    // value rather than partial limits.
    for (const char *stored : cases)
        EXPECT_EQ(TagLimits::parse(QString::fromLatin1(stored)), std::nullopt) << stored;
}

TEST(TagLimitsTest, TypedLimitsAreCheckedAgainstTheLimitBarsRanges)
{
    const struct
    {
        TagLimitTexts texts;
        bool subZero;
        const char *problem; // empty when the texts give limits
    } cases[] = {
        {{"2", "8", "", "", "5"}, false, ""},
        {{"1", "99.9", "1", "100", ""}, false, ""},
        {{"-25", "-15", "", "", "0"}, true, ""},
        {{"-60", "100", "", "", "0"}, true, ""},
        {{"", "", "", "", "0"}, false, ""},
        {{"-25", "-15", "", "", "0"},
         false,
         "The temperature low limit must be between 1 and 99. Lower limits need \"Sub-zero temperatures\" on."},
        {{"0.5", "", "", "", "0"},
         false,
         "The temperature low limit must be between 1 and 99. Lower limits need \"Sub-zero temperatures\" on."},
        {{"", "1", "", "", "0"},
         false,
         "The temperature high limit must be between 2 and 100. Lower limits need \"Sub-zero temperatures\" on."},
        {{"-61", "", "", "", "0"}, true, "The temperature low limit must be between -60 and 99."},
        {{"", "-60", "", "", "0"}, true, "The temperature high limit must be between -59 and 100."},
        {{"99.5", "", "", "", "0"}, true, "The temperature low limit must be between -60 and 99."},
        {{"", "100.1", "", "", "0"}, true, "The temperature high limit must be between -59 and 100."},
        {{"2,5", "8", "", "", "0"},
         false,
         "The temperature low limit must be a number with at most one decimal, such as 2.5."},
        {{"2", "8.25", "", "", "0"},
         false,
         "The temperature high limit must be a number with at most one decimal, such as 2.5."},
        {{"", "", "-5", "", "0"}, true, "The humidity low limit must be between 1 and 99."},
        {{"", "", "", "abc", "0"},
         false,
         "The humidity high limit must be a number with at most one decimal, such as 2.5."},
        {{"8", "2", "", "", "0"}, false, "The temperature low limit must be below the high limit."},
        {{"-15", "-15", "", "", "0"}, true, "The temperature low limit must be below the high limit."},
        {{"", "", "70", "40", "0"}, false, "The humidity low limit must be below the high limit."},
        {{"2", "8", "", "", "-1"}, false, "The alarm delay must be a whole number of minutes from 0 to 1440."},
        {{"2", "8", "", "", "2.5"}, false, "The alarm delay must be a whole number of minutes from 0 to 1440."},
        {{"2", "8", "", "", "1441"}, false, "The alarm delay must be a whole number of minutes from 0 to 1440."},
    };
    // Without sub-zero, the temperature low limit must lie in 1 to 99 and the high limit in 2 to
    // 100, and the message adds the sub-zero hint. With sub-zero the bounds become -60 to 99 and
    // -59 to 100. The humidity low limit stays 1 to 99 either way. Low must be strictly below
    // high, as -15 and -15 shows, and an empty delay is accepted.
    for (const auto &c : cases) {
        const TagLimitTexts &t = c.texts;
        SCOPED_TRACE(
            (QStringList{t.temperatureLow, t.temperatureHigh, t.humidityLow, t.humidityHigh, t.delayMinutes}.join(u'|')
             + (c.subZero ? " sub-zero" : ""))
                .toStdString());
        QString problem;
        const std::optional<TagLimits> read = readTagLimits(c.texts, c.subZero, &problem);
        // An empty expected problem means limits must come back, with the problem text left empty.
        EXPECT_EQ(read.has_value(), *c.problem == 0);
        EXPECT_EQ(problem, QString::fromUtf8(c.problem));
    }
}

class TagLimitStoreTest : public ::testing::Test
{
protected:
    // Each fixture gets a fresh folder, and the store works on the IniFile bound to that path.
    QString path = test::freshFolder(QStringLiteral("limits")) + QStringLiteral("/ORMX530.ini");
    IniFile settings{path};
    TagLimitStore store{settings};

    void writeFile(const QByteArray &text) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TagLimitStoreTest, LimitsSetAreReadBackByANewStoreBesideTheTagEntries)
{
    writeFile("[Tag]\n0001=NAME001,Fridge,E004015000000001\n0002=NAME001,Freezer,E004015000000002\n");
    const TagLimits fridge = limitsOf(2, 8, {}, {}, 5);
    const TagLimits freezer = limitsOf(-25, -15, 20, 80.5, 0);
    // Each set writes one key under TagLimit named by the UID, leaving the Tag entries and their
    // order as they were.
    ASSERT_TRUE(store.set("E004015000000001", fridge));
    ASSERT_TRUE(store.set("E004015000000002", freezer));

    EXPECT_EQ(settings.readString("TagLimit", "E004015000000001"), "2,8,,,5");
    EXPECT_EQ(settings.keys("Tag"), QStringList({"0001", "0002"}));
    EXPECT_EQ(settings.readString("Tag", "0002"), "NAME001,Freezer,E004015000000002");

    // A second store on the same path reads what the first wrote. get matches UIDs without case
    // and gives no value for an unknown one.
    const TagLimitStore restarted{IniFile(path)};
    EXPECT_EQ(restarted.get("E004015000000001"), fridge);
    EXPECT_EQ(restarted.get("e004015000000002"), freezer) << "UIDs compare without case";
    EXPECT_EQ(restarted.get("E004015000000003"), std::nullopt);
    const QHash<QString, TagLimits> all = restarted.loadAll();
    EXPECT_EQ(all, (QHash<QString, TagLimits>{{"E004015000000001", fridge}, {"E004015000000002", freezer}}));

    // Setting a lower-case UID replaces the existing key, and the keys stay in upper case, so the
    // store writes UIDs in upper case.
    ASSERT_TRUE(store.set("e004015000000001", limitsOf(3, 7, {}, {}, 0)));
    EXPECT_EQ(settings.keys("TagLimit"), QStringList({"E004015000000001", "E004015000000002"}))
        << "a UID in other case is the same key";
    EXPECT_EQ(settings.readString("TagLimit", "E004015000000001"), "3,7,,,0");

    ASSERT_TRUE(store.clear("E004015000000001"));
    // The restarted store sees the clear, so get and loadAll read the file rather than a copy kept
    // from before.
    EXPECT_EQ(restarted.get("E004015000000001"), std::nullopt);
    EXPECT_EQ(restarted.loadAll().keys(), QList<QString>({"E004015000000002"}));
}

TEST_F(TagLimitStoreTest, AMalformedValueCountsAsNoLimitsAndStaysUntilReplaced)
{
    const QByteArray text = "[TagLimit]\n"
                            "E004015000000001=2,8\n"
                            "e004015000000002 = -25 , -15 ,,, 10 \n"
                            "E004015000000003=8,2,,,0\n"
                            "E004015000000004=,,,,\n"
                            "[Options]\nSubZero=1\n";
    writeFile(text);

    // Only the entry with blanks around its fields parses, and its key comes back in upper case.
    // The two-field form, low above high, and no limit set are left out.
    EXPECT_EQ(store.loadAll(), (QHash<QString, TagLimits>{{"E004015000000002", limitsOf(-25, -15, {}, {}, 10)}}));
    EXPECT_EQ(store.get("E004015000000001"), std::nullopt);
    EXPECT_EQ(store.get("E004015000000003"), std::nullopt);
    EXPECT_EQ(fileBytes(), text) << "reading changes nothing";

    // Setting one UID rewrites only that key; the malformed entries and the Options section keep
    // their text.
    ASSERT_TRUE(store.set("E004015000000004", limitsOf(15, 25, {}, {}, 0)));
    EXPECT_EQ(settings.readString("TagLimit", "E004015000000001"), "2,8");
    EXPECT_EQ(settings.readString("TagLimit", "E004015000000003"), "8,2,,,0");
    EXPECT_EQ(settings.readString("TagLimit", "E004015000000004"), "15,25,,,0");
    EXPECT_EQ(settings.readString("Options", "SubZero"), "1");
}

TEST_F(TagLimitStoreTest, RefusesWhatWouldNotReadBackAndWritesNothing)
{
    writeFile("[TagLimit]\nE004015000000001=2,8,,,0\n");
    const QByteArray before = fileBytes();
    // Empty limits, an empty UID and a UID containing '=' are refused before anything is written.
    EXPECT_FALSE(store.set("E004015000000001", TagLimits{})) << "no limit set";
    EXPECT_FALSE(store.set("", limitsOf(2, 8, {}, {}, 0)));
    EXPECT_FALSE(store.set("E0040150=1", limitsOf(2, 8, {}, {}, 0)));
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(TagLimitStoreTest, KeepOnlyDropsTheLimitsOfUnregisteredUids)
{
    IniDocument doc = IniDocument::parse("[TagLimit]\nE1=2,8,,,0\ne2=2,8,,,0\nE3=bad\n[Tag]\n0001=N,A,E1\n");
    // keepOnly matches UIDs without case, so e2 stays for E2 in its stored spelling, while E1 and
    // the malformed E3 go. The Tag section is untouched, including the E1 it names.
    TagLimitStore::keepOnly(doc, {"E2"});
    EXPECT_EQ(doc.keys("TagLimit"), QStringList({"e2"}));
    EXPECT_EQ(doc.keys("Tag"), QStringList({"0001"}));
    // removeAll empties TagLimit and leaves the other sections.
    TagLimitStore::removeAll(doc);
    EXPECT_TRUE(doc.keys("TagLimit").isEmpty());
    EXPECT_EQ(doc.keys("Tag"), QStringList({"0001"}));
}

} // namespace
