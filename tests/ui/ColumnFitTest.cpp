#include "ui/ColumnFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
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

// Least widths given as texts grow with the font, as they do at a larger
// screen scale; given in pixels they would cut a UID to its first letters.
TEST(ColumnFit, LeastWidthsGivenAsTextsFollowTheFont)
{
    const QString uid = QStringLiteral("E00486D8DA1DF1A7");
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({"NO", "UID", "Name"});
    table.resize(900, 300);
    new ColumnFit(&table, {30, 30}, QStringList{"0000", uid});
    table.show();
    QHeaderView *header = table.horizontalHeader();
    for (const int pixels : {12, 18, 30}) {
        QFont font = table.font();
        font.setPixelSize(pixels);
        table.setFont(font);
        QApplication::processEvents(); // the refit runs once the font is in
        EXPECT_GE(header->sectionSize(1), textWidth(table, uid)) << pixels;
        EXPECT_GE(header->sectionSize(0), textWidth(table, QStringLiteral("0000"))) << pixels;
    }
}

// Columns kept in view share a table too narrow for all of them: each stays
// at least as wide as its title, all end within the view, and columns that
// fit anyway keep their whole text.
TEST(ColumnFit, ColumnsKeptInViewAllShowWithinTheTable)
{
    const struct
    {
        int tableWidth;
        QStringList cells;
        bool uidWhole; // the widest columns give way first
    } cases[] = {
        {320, {"1", "Loading dock north, cold side", "E00486D8DA1DF1A7", "Warehouse station 7"}, false},
        {320, {"1", "Loading dock north, cold side, the second room", "E00486D8DA1DF1A7", "Warehouse 7"}, false},
        {500, {"12", "Freezer", "E00486D8DA1DF1A7", "An uncommonly long station name indeed"}, true},
        {900, {"1", "Freezer", "E00486D8DA1DF1A7", "Station"}, true}, // room for all: nothing narrowed
    };
    const int least[] = {36, 100, 0, 0};
    for (const auto &c : cases) {
        QTableWidget table(1, 5);
        table.setHorizontalHeaderLabels({"NO", "Name", "UID", "Station", "Hidden"});
        table.setColumnHidden(4, true);
        table.resize(c.tableWidth, 300);
        for (int column = 0; column < c.cells.size(); ++column)
            table.setItem(0, column, new QTableWidgetItem(c.cells[column]));
        table.setItem(0, 4, new QTableWidgetItem(QString(200, QLatin1Char('x'))));
        (new ColumnFit(&table, {least[0], least[1]}))->keepAllInView();
        table.show();
        QApplication::processEvents();
        QHeaderView *header = table.horizontalHeader();
        const int room = table.viewport()->width();
        const QAbstractItemView &view = table; // the table's own measure, public here
        int needed = 0;
        for (int column = 0; column < c.cells.size(); ++column)
            needed += std::max({view.sizeHintForColumn(column), header->sectionSizeHint(column), least[column]});
        for (int column = 0; column < c.cells.size(); ++column) {
            const int width = header->sectionSize(column);
            EXPECT_LE(header->sectionViewportPosition(column) + width, room) << c.tableWidth << " " << column;
            EXPECT_GE(width, header->sectionSizeHint(column)) << column;
            if (needed < room) {
                EXPECT_GT(width, textWidth(table, c.cells[column])) << column;
            }
        }
        if (c.uidWhole) {
            EXPECT_GT(header->sectionSize(2), textWidth(table, c.cells[2])) << c.tableWidth;
        }

        // A narrower table shares again.
        table.resize(c.tableWidth - 60, 300);
        QApplication::processEvents();
        EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), table.viewport()->width());
    }
}

} // namespace
} // namespace plova
