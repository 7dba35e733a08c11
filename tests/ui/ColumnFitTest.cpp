#include "ColumnFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace plova {
namespace {

int textWidth(const QTableWidget &table, const QString &text)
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

} // namespace
} // namespace plova
