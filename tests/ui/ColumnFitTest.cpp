#include "ColumnFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace plova {
namespace {

int textWidth(const QTableView &table, const QString &text)
{
    return QFontMetrics(table.font()).horizontalAdvance(text);
}

TEST(ColumnFit, ColumnsFitTheirContentsKeepTheirMinimumsAndTheLastOneStretches)
{
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({"NO", "Name", "UID"});
    table.resize(700, 300);
    new ColumnFit(&table, {30, 63, 135});
    table.show();

    const QString longName = QStringLiteral("Loading dock north, cold side");
    const QString uid = QStringLiteral("E00486D8DA1DF1A7");
    table.insertRow(0);
    table.setItem(0, 0, new QTableWidgetItem("1"));
    table.setItem(0, 1, new QTableWidgetItem(longName));
    table.setItem(0, 2, new QTableWidgetItem(uid));
    QApplication::processEvents(); // the fit runs once the changes are in

    QHeaderView *header = table.horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 30); // "1" needs less than the minimum
    EXPECT_GT(header->sectionSize(1), textWidth(table, longName));
    EXPECT_GE(header->sectionSize(2), 135);
    // The last column takes the room that is left.
    const int used = header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2);
    EXPECT_EQ(used, table.viewport()->width());

    table.resize(1100, 300);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), table.viewport()->width());

    // A value that grows later widens its column again.
    table.item(0, 0)->setText(QStringLiteral("1234567890"));
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(0), textWidth(table, QStringLiteral("1234567890")));
}

// Remembers which rows were asked for their text.
class WatchedModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            rowsRead.insert(index.row());
        return QStandardItemModel::data(index, role);
    }
    mutable QSet<int> rowsRead;
};

// A grid of a thousand tags changes a row at every reading: measuring every
// row's text each time would cost far more than the reading itself.
TEST(ColumnFit, AChangedCellIsMeasuredAloneAndWidensItsColumnOnlyWhenItNoLongerFits)
{
    WatchedModel model(1000, 3);
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("25.00")));
    QTableView table;
    table.setModel(&model);
    new ColumnFit(&table, {30, 30, 30});
    QApplication::processEvents();
    QHeaderView *header = table.horizontalHeader();
    const int before = header->sectionSize(1);

    model.rowsRead.clear();
    model.item(500, 1)->setText(QStringLiteral("26.50"));
    QApplication::processEvents();
    EXPECT_EQ(model.rowsRead, QSet<int>{500});
    EXPECT_EQ(header->sectionSize(1), before);

    const QString wide = QStringLiteral("a value far wider than any before");
    model.item(500, 1)->setText(wide);
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(1), textWidth(table, wide));
}

} // namespace
} // namespace plova
