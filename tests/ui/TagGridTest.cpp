#include "ui/TagGrid.h"

#include "export/CsvGrid.h"
#include "monitor/TagListModel.h"
#include "settings/AlarmSettings.h"

#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace plova {
namespace {

// A grid on its own tag list, as the main window holds them.
class TagGridTest : public ::testing::Test
{
protected:
    QVariant shown(int row, int column, int role = Qt::DisplayRole) const
    {
        return grid.model()->index(row, column).data(role);
    }

    TagListModel tags;
    AlarmSettings alarm;
    TagGrid grid{tags, alarm, nullptr};
};

// Whatever changes the list shows at once, with nothing in between that
// copies it into the grid.
TEST_F(TagGridTest, ShowsEveryChangeOfItsListAsItHappens)
{
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    tags.appendTag(QStringLiteral("Cold room"), QStringLiteral("B2"));
    ASSERT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(shown(1, ColName).toString(), QStringLiteral("Cold room"));

    tags.writeReading(QStringLiteral("B2"), Moment{0, "2026/12/14", "10:00:00"}, QStringLiteral("-05.00"), QString());
    tags.setSelected(1, true);
    EXPECT_EQ(shown(1, ColTemperature).toString(), QStringLiteral("-05.00"));
    EXPECT_EQ(shown(1, ColSelected).toString(), QString::fromLatin1(TagListModel::kSelectedMark));

    tags.setColumnTitles({"NO", "UID"});
    EXPECT_EQ(grid.horizontalHeader()->count(), 2);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("UID"));
    tags.clear();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.horizontalHeader()->count(), GridColumnCount);
}

// Every cell of a silent tag's row is orange and says why; a stale row's
// text is grey; other rows keep the view's own look.
TEST_F(TagGridTest, SilentAndStaleRowsShowTheirState)
{
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    tags.appendTag(QStringLiteral("Cold room"), QStringLiteral("B2"));
    alarm.silenceSeconds = 300;
    tags.setSilent(QStringLiteral("A1"), true);
    tags.setStale(QStringLiteral("B2"), true);

    for (int column = 0; column < GridColumnCount; ++column) {
        EXPECT_EQ(shown(0, column, Qt::BackgroundRole).value<QBrush>().color(), QColor(TagGrid::kSilentRowColour))
            << column;
        EXPECT_EQ(shown(0, column, Qt::ToolTipRole).toString(), QStringLiteral("No reading for 300 s or more"))
            << column;
        EXPECT_FALSE(shown(0, column, Qt::ForegroundRole).isValid()) << column;
        EXPECT_EQ(shown(1, column, Qt::ForegroundRole).value<QBrush>().color(), QColor(TagGrid::kStaleRowColour))
            << column;
        EXPECT_FALSE(shown(1, column, Qt::BackgroundRole).isValid()) << column;
        EXPECT_FALSE(shown(1, column, Qt::ToolTipRole).isValid()) << column;
    }

    tags.setSilent(QStringLiteral("A1"), false);
    tags.setStale(QStringLiteral("B2"), false);
    EXPECT_FALSE(shown(0, ColName, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(shown(0, ColName, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(shown(1, ColName, Qt::ForegroundRole).isValid());
}

// A tag beyond its own limits is red above and blue below while it is;
// silence, which makes its last reading old news, wins.
TEST_F(TagGridTest, RowsBeyondTheirOwnLimitsShowWhichSide)
{
    tags.appendTag(QStringLiteral("Fridge"), QStringLiteral("A1"));
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("B2"));
    tags.setBeyond(QStringLiteral("A1"), LimitSide::High);
    tags.setBeyond(QStringLiteral("B2"), LimitSide::Low);
    EXPECT_EQ(shown(0, ColUid, Qt::BackgroundRole).value<QBrush>().color(), QColor(TagGrid::kAboveRowColour));
    EXPECT_EQ(shown(0, ColUid, Qt::ToolTipRole).toString(), QStringLiteral("Above its own high limit"));
    EXPECT_EQ(shown(1, ColUid, Qt::BackgroundRole).value<QBrush>().color(), QColor(TagGrid::kBelowRowColour));
    EXPECT_EQ(shown(1, ColUid, Qt::ToolTipRole).toString(), QStringLiteral("Below its own low limit"));

    tags.setSilent(QStringLiteral("A1"), true);
    EXPECT_EQ(shown(0, ColUid, Qt::BackgroundRole).value<QBrush>().color(), QColor(TagGrid::kSilentRowColour));
    tags.setBeyond(QStringLiteral("B2"), std::nullopt);
    EXPECT_FALSE(shown(1, ColUid, Qt::BackgroundRole).isValid());
}

// A CSV load selects in the grid's own selection: row 1, whole, with its
// cell in column 1 current, wherever the operator was before.
TEST_F(TagGridTest, CsvLoadSelectsTheFirstRowInTheGrid)
{
    tags.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    tags.appendTag(QStringLiteral("Cold room"), QStringLiteral("B2"));
    grid.setCurrentIndex(grid.model()->index(1, ColUid));

    const CsvAppended appended =
        appendCsvLines(tags, *grid.selectionModel(), {"1,Room,E004010000000003,2026/12/14,10:00:00"});

    EXPECT_EQ(appended.first, 3);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.currentIndex().column(), 1);
    const QModelIndexList rows = grid.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 0);
    EXPECT_EQ(shown(2, ColUid).toString(), QStringLiteral("E004010000000003"));
}

} // namespace
} // namespace plova
