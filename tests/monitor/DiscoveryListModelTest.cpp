/*
 * Checks the discovery list model. Tags appended with a name and UID get numbered rows. A heard
 * report fills one row's reading columns and signals a change that spans the whole row. Renaming
 * changes the saved name, clearing restarts the numbering, and the header titles run from NO to
 * T2.
 */
#include "monitor/DiscoveryListModel.h"
#include "monitor/TagDiscovery.h"
#include "protocol/TagReport.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

// Reads one row as display strings, one per column, so a whole row can be compared with a single
// list literal.
QStringList rowTexts(const DiscoveryListModel &list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.columnCount(); ++column)
        texts << list.index(row, column).data().toString();
    return texts;
}

TEST(DiscoveryListModelTest, HeardTagsShowInTheirRowsAndTheNamesAreWhatIsSaved)
{
    DiscoveryListModel list;
    list.appendTag(QStringLiteral("Freezer"), QStringLiteral("A1"));
    list.appendTag(QStringLiteral("Tag 2"), QStringLiteral("B2"));
    int changed = -1;
    // Records the first row of each change and checks that the change reaches the last column, so
    // a view repaints every column of the row.
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&](const QModelIndex &first, const QModelIndex &last) {
        EXPECT_EQ(last.column(), DiscoveryListModel::ColumnCount - 1);
        changed = first.row();
    });

    HeardTag heard;
    heard.uid = QStringLiteral("B2");
    heard.rssi = 180;
    heard.lqi = 42;
    heard.status = 0;
    heard.t1 = QStringLiteral("21.50");
    heard.t2 = QStringLiteral("40.00%");
    // findUid gives row 1 for B2, the second tag appended, so row 0 must keep blank reading
    // columns.
    list.showHeard(list.findUid(heard.uid), heard);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rowTexts(list, 1), (QStringList{"2", "Tag 2", "B2", "180", "42", statusText(0), "21.50", "40.00%"}));
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"1", "Freezer", "A1", "", "", "", "", ""}));

    list.rename(1, QStringLiteral("Cold room"));
    EXPECT_EQ(changed, 1);
    const QList<DiscoveryListModel::Tag> tags = list.tags();
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].name, QStringLiteral("Freezer"));
    EXPECT_EQ(tags[1].name, QStringLiteral("Cold room"));
    EXPECT_EQ(tags[1].uid, QStringLiteral("B2"));
    // A UID that was never appended yields -1.
    EXPECT_EQ(list.findUid(QStringLiteral("C3")), -1);

    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
    // After clear the next tag goes into row 0, and its NO column starts again at 1.
    EXPECT_EQ(list.appendTag(QStringLiteral("New"), QStringLiteral("C3")), 0) << "numbered afresh";
    EXPECT_EQ(list.index(0, DiscoveryListModel::ColNo).data().toString(), QStringLiteral("1"));
}

TEST(DiscoveryListModelTest, ColumnsCarryTheTagWindowsTitles)
{
    const DiscoveryListModel list;
    QStringList titles;
    for (int column = 0; column < list.columnCount(); ++column)
        titles << list.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"NO", "Name", "UID", "RSSI", "LQI", "DI", "T1", "T2"}));
    // Only horizontal headers carry text; the vertical header returns an invalid variant.
    EXPECT_FALSE(list.headerData(0, Qt::Vertical).isValid());
}

} // namespace
} // namespace plova
