#include "export/CsvGrid.h"

#include "export/CsvFile.h"

#include <QTableWidget>

namespace plova {

QList<QStringList> gridRows(const QTableWidget &grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QTableWidgetItem *item = grid.item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

CsvAppended appendCsvLines(QTableWidget &grid, const QStringList &lines)
{
    if (grid.rowCount() == 0) {
        const QStringList titles{QStringLiteral("NO"),   QStringLiteral("UID"),         QStringLiteral("Date"),
                                 QStringLiteral("Time"), QStringLiteral("Temperature"), QStringLiteral("Humidity")};
        grid.setColumnCount(int(titles.size()));
        grid.setHorizontalHeaderLabels(titles);
    }

    CsvAppended appended;
    const QList<QStringList> rows = rowsFromCsvLines(lines, grid.rowCount() + 1);
    for (const QStringList &cells : rows) {
        const int r = grid.rowCount();
        grid.insertRow(r);
        for (int c = 0; c < cells.size() && c < grid.columnCount(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            grid.setItem(r, c, item);
        }
        if (appended.first == 0)
            appended.first = r + 1;
        appended.last = r + 1;
    }

    grid.scrollToTop();
    if (grid.rowCount() > 0) {
        grid.clearSelection();
        grid.setCurrentCell(0, 1);
        grid.setRangeSelected(QTableWidgetSelectionRange(0, 1, 0, qMin(4, grid.columnCount() - 1)), true);
    }
    return appended;
}

} // namespace plova
