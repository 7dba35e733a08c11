/*
 * Exercises TagListModel, the grid of listed tags. Rows come from appendTag or appendRows,
 * readings are written by UID with writeReading, and rows carry selection marks, silent and stale
 * flags and column titles. A UID resolves to the first row that holds it exactly, and a reading
 * for an unlisted UID appends a new numbered row. The tests watch dataChanged, rowsInserted and
 * modelReset to pin down which rows each call reports, and to check that repeated or unknown
 * updates report nothing.
 */
#include "monitor/TagListModel.h"

#include <gtest/gtest.h>
#include <utility>

namespace plova {
namespace {

// Only the date and time matter to the grid here, so the first field is left at 0.
Moment at(const char *date, const char *time)
{
    return Moment{0, QString::fromLatin1(date), QString::fromLatin1(time)};
}

// Reads each cell through index() and data(), as a view would, so the result is cut at whatever
// columnCount reports.
QStringList rowTexts(const TagListModel &tags, int row)
{
    QStringList texts;
    for (int column = 0; column < tags.columnCount(); ++column)
        texts << tags.index(row, column).data().toString();
    return texts;
}

TEST(TagListModelTest, ReadingsFillTheirTagsRowAndATagNotListedGetsANumberedRowOfItsOwn)
{
    TagListModel tags;
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("E004000000000001"));
    tags.appendTag(QStringLiteral("Cold room"), QStringLiteral("E004000000000002"));
    QList<int> changedRows;
    // Every report must span the whole row, from the NO column to the Selected column.
    QObject::connect(&tags, &QAbstractItemModel::dataChanged, [&](const QModelIndex &first, const QModelIndex &last) {
        EXPECT_EQ(first.column(), ColNo);
        EXPECT_EQ(last.column(), ColSelected);
        changedRows << first.row();
    });

    tags.writeReading(QStringLiteral("E004000000000002"), at("2026/12/14", "10:00:01"), QStringLiteral("-05.00"),
                      QStringLiteral("40.00%"));
    // This UID is not listed, so it gets row 2, numbered 3 after the two listed tags, with an
    // empty name and an empty humidity.
    tags.writeReading(QStringLiteral("E004000000000009"), at("2026/12/14", "10:00:02"), QStringLiteral("21.00"),
                      QString());

    // Row 1 is reported for the listed tag and row 2 for the appended one, both through
    // dataChanged.
    EXPECT_EQ(changedRows, (QList<int>{1, 2}));
    ASSERT_EQ(tags.rowCount(), 3);
    EXPECT_EQ(rowTexts(tags, 0), (QStringList{"1", "Freezer", "E004000000000001", "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(tags, 1),
              (QStringList{"2", "Cold room", "E004000000000002", "2026/12/14", "10:00:01", "-05.00", "40.00%", ""}));
    EXPECT_EQ(rowTexts(tags, 2), (QStringList{"3", "", "E004000000000009", "2026/12/14", "10:00:02", "21.00", "", ""}));
    EXPECT_EQ(tags.findUid(QStringLiteral("E004000000000009")), 2);
    // A UID one character short matches nothing, which shows the lookup uses equality, not a
    // prefix.
    EXPECT_EQ(tags.findUid(QStringLiteral("E00400000000000")), -1) << "only the whole UID";
}

TEST(TagListModelTest, SelectedRowsShowTheMarkAndAreTheLoopsTagsInRowOrder)
{
    TagListModel tags;
    for (const char *uid : {"A1", "B2", "C3", "D4"})
        tags.appendTag(QStringLiteral("Tag ") + QLatin1String(uid), QString::fromLatin1(uid));
    // After these calls, row 3 is toggled on and row 1 is set. Row 0 is set and then toggled off.
    // Row 7 lies past the four rows and changes nothing.
    tags.toggleSelected(3);
    tags.setSelected(1, true);
    tags.setSelected(0, true);
    tags.toggleSelected(0);
    tags.toggleSelected(7);

    EXPECT_EQ(tags.text(1, ColSelected), QString::fromLatin1(TagListModel::kSelectedMark));
    EXPECT_EQ(tags.text(0, ColSelected), QString());
    EXPECT_FALSE(tags.isSelected(0));
    // Rows out of range on either side read as unselected instead of failing.
    EXPECT_FALSE(tags.isSelected(-1));
    EXPECT_FALSE(tags.isSelected(4));
    // selectedTags walks the rows in order, so B2 comes before D4.
    const QList<SelectedRow> selected = tags.selectedTags();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].name, QStringLiteral("Tag B2"));
    EXPECT_EQ(selected[0].uid, QStringLiteral("B2"));
    EXPECT_EQ(selected[1].uid, QStringLiteral("D4"));
}

TEST(TagListModelTest, RowsTakenFromCellsKeepTheirPlacesAndFindTheFirstRowOfAUid)
{
    TagListModel tags;
    tags.appendTag(QStringLiteral("Gone"), QStringLiteral("Z9"));
    tags.clear();
    // Rows shorter than eight cells are padded with empty texts. The Selected cell counts as set
    // for any text that is not blank, so "      v" and "x" select while " " does not.
    tags.appendRows({
        {"7", "Freezer", "A1", "2026/12/14", "10:00:00", "-18.00", "", "      v"},
        {"8", "Again", "A1"},
        {"9", "Blank", "B2", "", "", "", "", " "},
        {"10", "Marked", "C3", "", "", "", "", "x"},
        {"11", "Short", "D4"},
    });

    ASSERT_EQ(tags.rowCount(), 5);
    EXPECT_EQ(rowTexts(tags, 0),
              (QStringList{"7", "Freezer", "A1", "2026/12/14", "10:00:00", "-18.00", "", "      v"}));
    // A1 sits in both row 0 and row 1; the lookup returns the first.
    EXPECT_EQ(tags.findUid(QStringLiteral("A1")), 0);
    EXPECT_EQ(tags.findUid(QStringLiteral("Z9")), -1);
    EXPECT_EQ(tags.findUid(QStringLiteral("D4")), 4);
    EXPECT_EQ(rowTexts(tags, 4), (QStringList{"11", "Short", "D4", "", "", "", "", ""}));
    const QList<SelectedRow> selected = tags.selectedTags();
    ASSERT_EQ(selected.size(), 2) << "any text but blanks selects";
    EXPECT_EQ(selected[0].name, QStringLiteral("Freezer"));
    EXPECT_EQ(selected[1].uid, QStringLiteral("C3"));

    // A reading of a UID listed twice goes to its first row.
    tags.writeReading(QStringLiteral("A1"), at("2026/12/15", "08:00:00"), QStringLiteral("-17.50"), QString());
    EXPECT_EQ(tags.text(0, ColTemperature), QStringLiteral("-17.50"));
    EXPECT_EQ(tags.text(1, ColTemperature), QString());
    // clear also empties the UID lookup, not just the rows.
    tags.clear();
    EXPECT_EQ(tags.rowCount(), 0);
    EXPECT_EQ(tags.findUid(QStringLiteral("A1")), -1);
}

// A loaded file's rows go after the listed tags, which keep their marks and
// their place as the first row of their UID.
TEST(TagListModelTest, AppendedRowsLeaveTheListedTagsAsTheyWere)
{
    TagListModel tags;
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    // These marks are set before the append so the test can check that they survive it.
    tags.setSelected(0, true);
    tags.setSilent(QStringLiteral("A1"), true);
    QList<std::pair<int, int>> inserted;
    QObject::connect(&tags, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        inserted.append({first, last});
    });
    int resets = 0;
    QObject::connect(&tags, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Two rows appended in one call are reported as a single insertion of rows 1 to 2. The empty
    // append reports nothing, and neither call resets the model.
    tags.appendRows({{"0002", "Copy", "A1", "2026/12/14", "10:00:00"}, {"0003", "Room", "B2"}});
    tags.appendRows({});

    EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(tags.rowCount(), 3);
    // Row 0 keeps its selection mark and its silent flag. A1 still resolves to row 0 even though
    // row 1 holds a copy of it.
    EXPECT_EQ(rowTexts(tags, 0), (QStringList{"1", "Freezer", "A1", "", "", "", "", "      v"}));
    EXPECT_TRUE(tags.index(0, ColName).data(TagListModel::SilentRole).toBool());
    // The number text "0002" is kept as given, not renumbered.
    EXPECT_EQ(rowTexts(tags, 1), (QStringList{"0002", "Copy", "A1", "2026/12/14", "10:00:00", "", "", ""}));
    EXPECT_EQ(tags.findUid(QStringLiteral("A1")), 0);
    EXPECT_EQ(tags.findUid(QStringLiteral("B2")), 2);
}

// New titles rename the columns without moving a cell; clearing the list
// gives back the eight.
TEST(TagListModelTest, ColumnTitlesChangeOnlyTheHeaderUntilTheListIsCleared)
{
    TagListModel tags;
    const auto titles = [&] {
        QStringList shown;
        for (int column = 0; column < tags.columnCount(); ++column)
            shown << tags.headerData(column, Qt::Horizontal).toString();
        return shown;
    };
    const QStringList eight{"NO", "Name", "UID", "Date", "Time", "Temperature", "Humidity", "Selected"};
    EXPECT_EQ(titles(), eight);

    // Three titles shrink columnCount to three, while every row still keeps all eight cells.
    tags.setColumnTitles({"NO", "UID", "Date"});
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    tags.writeReading(QStringLiteral("A1"), at("2026/12/14", "10:00:00"), QStringLiteral("-18.00"), QString());
    EXPECT_EQ(titles(), (QStringList{"NO", "UID", "Date"}));
    EXPECT_EQ(rowTexts(tags, 0), (QStringList{"1", "Freezer", "A1"}));
    EXPECT_EQ(tags.text(0, ColTemperature), QStringLiteral("-18.00")) << "kept beyond the shown columns";
    // Past the last title, headerData returns an invalid value.
    EXPECT_FALSE(tags.headerData(3, Qt::Horizontal).isValid());

    tags.clear();
    EXPECT_EQ(titles(), eight);
}

TEST(TagListModelTest, SilentAndStaleMarkOnlyTheirTagsRow)
{
    TagListModel tags;
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    tags.appendTag(QStringLiteral("Cold room"), QStringLiteral("B2"));
    int changes = 0;
    QObject::connect(&tags, &QAbstractItemModel::dataChanged, [&] { ++changes; });

    // The repeated setSilent and the unknown UID change nothing, so only two signals come: B2
    // turning silent and A1 turning stale.
    tags.setSilent(QStringLiteral("B2"), true);
    tags.setSilent(QStringLiteral("B2"), true);
    tags.setStale(QStringLiteral("A1"), true);
    tags.setSilent(QStringLiteral("unknown"), true);

    EXPECT_EQ(changes, 2) << "only changes are told";
    // The flags are read through custom roles on the Name column, not as cell text.
    const auto flag = [&](int row, int role) { return tags.index(row, ColName).data(role).toBool(); };
    EXPECT_FALSE(flag(0, TagListModel::SilentRole));
    EXPECT_TRUE(flag(1, TagListModel::SilentRole));
    EXPECT_TRUE(flag(0, TagListModel::StaleRole));
    EXPECT_FALSE(flag(1, TagListModel::StaleRole));
    tags.setSilent(QStringLiteral("B2"), false);
    EXPECT_FALSE(flag(1, TagListModel::SilentRole));
}

} // namespace
} // namespace plova
