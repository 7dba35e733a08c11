/*
 * Checks TagRegistry against the "Tag" section, whose keys are four-digit numbers from 0001 and
 * whose values are reader key, name and UID separated by commas. The two loads read it
 * differently. The monitoring load stops at the first missing key or malformed value. The editing
 * load reads on past both, up to key 1000, and reports the highest key seen, which save and
 * clearForEditing take as the range of keys to delete. TagLimitStore entries are checked to go
 * away with the tags they belong to.
 */
#include "registry/TagRegistry.h"

#include "settings/TagLimitStore.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace plova;

namespace {

class TagRegistryTest : public ::testing::Test
{
protected:
    // The fixture does not create the file, which MissingSettingsFileLoadsNothing relies on.
    IniFile settings{test::freshFolder(QStringLiteral("tags")) + QStringLiteral("/ORMX530.ini")};
    TagRegistry registry{settings};

    // Stores "Tag"/key = value for each pair, on top of what is there.
    void store(std::initializer_list<std::pair<int, const char *>> entries)
    {
        for (const auto &[number, value] : entries)
            ASSERT_TRUE(settings.writeString("Tag", TagRegistry::keyFor(number), value));
    }

    QByteArray fileBytes() const { return test::fileBytes(settings.path()); }

    // Loads for reader NAME001, and a failed load fails the test without stopping it.
    TagEditList loadForEditing() const
    {
        TagEditList list;
        EXPECT_TRUE(registry.loadForEditing("NAME001", list));
        return list;
    }
};

// selectedRow is -1 when nothing loads; highestKey is the highest key number read, 0 when none.
struct LoadCase
{
    const char *what;
    std::vector<std::pair<int, const char *>> stored;
    QList<TagEntry> forMonitoring;
    QList<TagEntry> forEditing;
    int selectedRow;
    int highestKey;
};

TEST_F(TagRegistryTest, LoadsForMonitoringAndForEditing)
{
    // Traced: with 0003 missing, monitoring stops after B while editing goes on to D and reports
    // key 4. "B,U2" has only two fields and ends monitoring, while editing skips it and still
    // takes ",C,U3" with its empty reader field. A repeated UID keeps the lower key's name, and
    // UIDs differing only in case are two tags. Key 1000 is read, but monitoring finds nothing
    // because 0001 is missing. In each case the selected row is the one the last stored entry maps
    // to.
    const LoadCase cases[] = {
        {"gap: 0003 missing",
         {{1, "NAME001,A,U1"}, {2, "NAME001,B,U2"}, {4, "NAME001,D,U4"}},
         {{"A", "U1"}, {"B", "U2"}},
         {{"A", "U1"}, {"B", "U2"}, {"D", "U4"}},
         2,
         4},
        {"two fields are no entry",
         {{1, "NAME001,A,U1"}, {2, "B,U2"}, {3, ",C,U3"}},
         {{"A", "U1"}},
         {{"A", "U1"}, {"C", "U3"}},
         1,
         3},
        {"same UID twice: the lower key's name, and the later key selects it",
         {{1, "NAME001,A,U1"}, {2, "NAME002,B,U2"}, {3, "NAME001,A again,U1"}},
         {{"A", "U1"}, {"B", "U2"}},
         {{"A", "U1"}, {"B", "U2"}},
         0,
         3},
        {"blanks kept, extra fields ignored, UIDs compared with case",
         {{1, "NAME001,Freezer 2 left,0123456789ABCDEF,x"}, {2, " , Lab ,0123456789abcdef"}},
         {{"Freezer 2 left", "0123456789ABCDEF"}, {" Lab ", "0123456789abcdef"}},
         {{"Freezer 2 left", "0123456789ABCDEF"}, {" Lab ", "0123456789abcdef"}},
         1,
         2},
        {"control characters in a name shown, the UID kept",
         {{1, "NAME001,Dock\x01\t7,U1"}},
         {{"Dock\u2401\u24097", "U1"}},
         {{"Dock\u2401\u24097", "U1"}},
         0,
         1},
        {"keys past 1000 are not read",
         {{1000, "NAME001,Last,U1000"}, {1001, "NAME001,Beyond,U1001"}},
         {},
         {{"Last", "U1000"}},
         0,
         1000},
        {"no entries", {}, {}, {}, -1, 0},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Erasing the section first keeps one case's keys out of the next.
        ASSERT_TRUE(settings.eraseSection("Tag"));
        for (const auto &[number, value] : c.stored)
            ASSERT_TRUE(settings.writeString("Tag", TagRegistry::keyFor(number), value));
        EXPECT_EQ(registry.loadForMonitoring(), c.forMonitoring);
        const TagEditList list = loadForEditing();
        EXPECT_EQ(list.rows, c.forEditing);
        EXPECT_EQ(list.selectedRow, c.selectedRow);
        EXPECT_EQ(list.highestKey, c.highestKey);
    }
}

// Traced: editing loads A, B and D with highest key 4. save writes the three rows at 0001 to 0003
// with reader key NAME002, deletes 0004 and stores the current tag D as "U4,D" under "MAIN"/"TAG".
// With the gap gone, the monitoring load sees all three.
TEST_F(TagRegistryTest, SavingAfterAGapRenumbersSoBothLoadsAgree)
{
    store({{1, "NAME001,A,U1"}, {2, "NAME001,B,U2"}, {4, "NAME001,D,U4"}});
    const TagEditList list = loadForEditing();
    ASSERT_TRUE(registry.save(list.rows, {"D", "U4"}, list.highestKey, "NAME002"));

    EXPECT_EQ(settings.keys("Tag"), QStringList({"0001", "0002", "0003"}));
    EXPECT_EQ(settings.readString("Tag", "0003"), "NAME002,D,U4");
    EXPECT_EQ(settings.readString("MAIN", "TAG"), "U4,D");
    EXPECT_EQ(registry.loadForMonitoring(), list.rows);
}

// Six rows over ten old keys: save deletes every key up to the highest key, 10, so 0007 to 0010
// vanish, and an empty current tag leaves just a comma under "MAIN"/"TAG".
TEST_F(TagRegistryTest, SavingFewerRowsDeletesTheKeysUpToH)
{
    for (int k = 1; k <= 10; ++k)
        store({{k, "NAME001,Old,OLD"}});
    store({{10, "NAME001,Old10,OLD10"}});
    const QList<TagEntry> rows = {{"T1", "U1"}, {"T2", "U2"}, {"T3", "U3"}, {"T4", "U4"}, {"T5", "U5"}, {"T6", "U6"}};
    ASSERT_TRUE(registry.save(rows, {}, 10, "NAME001"));

    EXPECT_EQ(settings.keys("Tag"), QStringList({"0001", "0002", "0003", "0004", "0005", "0006"}));
    EXPECT_EQ(settings.readString("Tag", "0006"), "NAME001,T6,U6");
    EXPECT_EQ(settings.readString("MAIN", "TAG"), ",");
}

// With an empty reader key loadForEditing fails and leaves the list as given, highest key 7
// included. save with highest key 0 deletes nothing and writes the row with an empty reader field,
// so 0005 survives.
TEST_F(TagRegistryTest, WithoutReaderKeyNothingLoadsAndSaveDeletesNothing)
{
    store({{5, "NAME001,Kept,U5"}});
    TagEditList list{{{"Shown", "U0"}}, 0, 7};
    EXPECT_FALSE(registry.loadForEditing("", list));
    EXPECT_EQ(list.highestKey, 7);
    EXPECT_EQ(list.rows.size(), 1);

    ASSERT_TRUE(registry.save({{"New", "U1"}}, {"New", "U1"}, 0, ""));
    EXPECT_EQ(settings.readString("Tag", "0001"), ",New,U1");
    EXPECT_EQ(settings.readString("Tag", "0005"), "NAME001,Kept,U5");
}

// A file that does not exist loads nothing, the editing load reports failure, and neither load
// creates the file.
TEST_F(TagRegistryTest, MissingSettingsFileLoadsNothing)
{
    EXPECT_TRUE(registry.loadForMonitoring().isEmpty());
    TagEditList list;
    EXPECT_FALSE(registry.loadForEditing("NAME001", list));
    EXPECT_EQ(list.highestKey, 0);
    EXPECT_FALSE(settings.exists());
}

// Each case is refused before anything is written, so the bytes stay as they were; tooMany is one
// row more than the kCapacity keys available.
TEST_F(TagRegistryTest, SaveRefusesWhatWouldNotReadBackAndWritesNothing)
{
    store({{1, "NAME001,A,U1"}});
    const QByteArray before = fileBytes();
    const QList<TagEntry> tooMany(TagRegistry::kCapacity + 1, TagEntry{"T", "U"});
    struct Case
    {
        const char *what;
        QList<TagEntry> rows;
        TagEntry current;
    } cases[] = {
        {"comma in a name", {{"Freezer, left", "U1"}}, {}},
        {"comma in the current name", {{"A", "U1"}}, {"A,B", "U1"}},
        {"comma in a UID", {{"A", "U1,U2"}}, {}},
        {"line break in a name", {{"A\nB", "U1"}}, {}},
        {"more rows than keys", tooMany, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(registry.save(c.rows, c.current, 1, "NAME001"));
        EXPECT_EQ(fileBytes(), before);
    }
    EXPECT_FALSE(TagRegistry::isStorableName("a,b"));
    EXPECT_TRUE(TagRegistry::isStorableName("Freezer 2 left"));
}

// clearForEditing(2) deletes keys 0001 and 0002 only, leaving 0003 and 0007. clearAll removes
// every tag key but keeps the reader entries under "MAIN" and "MX530".
TEST_F(TagRegistryTest, ClearForEditingDeletesUpToHAndClearAllEverything)
{
    store({{1, "NAME001,A,U1"}, {2, "NAME001,B,U2"}, {3, "NAME001,C,U3"}, {7, "NAME001,G,U7"}});
    ASSERT_TRUE(settings.writeString("MAIN", "READER", "NAME001,R,0,COM1,115200,n,8,1"));
    ASSERT_TRUE(settings.writeString("MX530", "NAME001", "R,0,COM1,115200,n,8,1"));

    ASSERT_TRUE(registry.clearForEditing(2));
    EXPECT_EQ(settings.keys("Tag"), QStringList({"0003", "0007"}));

    ASSERT_TRUE(registry.clearAll());
    EXPECT_TRUE(settings.keys("Tag").isEmpty());
    EXPECT_EQ(settings.keys("MAIN"), QStringList({"READER"}));
    EXPECT_EQ(settings.keys("MX530"), QStringList({"NAME001"}));
}

// Traced: save keeps B/U2 and C/u3. U1's limits go because no saved row holds U1, while U3's stay
// because the UIDs match ignoring case. clearForEditing(1) removes key 0001, now B, and U2's
// limits with it. clearAll removes every limit but keeps other sections' keys, such as
// "Options"/"SubZero".
TEST_F(TagRegistryTest, ATagsLimitsGoWithItsLastEntry)
{
    store({{1, "NAME001,A,U1"}, {2, "NAME001,B,U2"}, {3, "NAME002,C,U3"}});
    ASSERT_TRUE(settings.writeString("Options", "SubZero", "1"));
    const TagLimitStore limits(settings);
    const TagLimits fridge{2, 8, {}, {}, 5};
    for (const char *uid : {"U1", "U2", "U3"})
        ASSERT_TRUE(limits.set(uid, fridge));

    ASSERT_TRUE(registry.save({{"B", "U2"}, {"C", "u3"}}, {"B", "U2"}, 3, "NAME001"));
    EXPECT_EQ(limits.get("U1"), std::nullopt) << "U1 is no longer registered";
    EXPECT_EQ(limits.get("U2"), fridge);
    EXPECT_EQ(limits.get("U3"), fridge) << "the same UID in other case is the same tag";

    ASSERT_TRUE(registry.clearForEditing(1));
    EXPECT_EQ(settings.keys("TagLimit"), QStringList({"U3"}));

    ASSERT_TRUE(registry.clearAll());
    EXPECT_TRUE(settings.keys("TagLimit").isEmpty());
    EXPECT_EQ(settings.readString("Options", "SubZero"), "1");
}

} // namespace
