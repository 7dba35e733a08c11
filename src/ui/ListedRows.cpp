/*
 * Builds the read-only grids that the viewer's list pages use, fills them from rows of texts and
 * writes the same rows to a CSV file. The grid shows each text through visibleText, while the
 * export passes each field through the caller's formatter.
 */
#include "ui/ListedRows.h"

#include "platform/VisibleText.h"
#include "ui/ColumnFit.h"

#include <QHeaderView>
#include <QSaveFile>
#include <QTableWidget>

namespace plova {

QTableWidget *listGrid(const QString &objectName, const QStringList &titles)
{
    auto *grid = new QTableWidget(0, int(titles.size()));
    grid->setObjectName(objectName);
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    (new ColumnFit(grid, std::vector<int>{}))->keepAllInView();
    return grid;
}

void showRows(QTableWidget &grid, const QList<QStringList> &rows)
{
    // The row count follows the list, so an empty list leaves the titles with no rows.
    grid.setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows[row].size(); ++column) {
            auto *item = new QTableWidgetItem(visibleText(rows[row][column]));
            item->setToolTip(item->text());
            grid.setItem(row, column, item);
        }
}

bool writeCsvRows(const QString &path, const QByteArray &header, const QList<QStringList> &rows,
                  QString (*field)(const QString &))
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The header goes out as given and never passes through `field`.
    QByteArray text = header + "\r\n";
    // Each row is taken by value, so formatting its fields leaves the caller's rows unchanged.
    for (QStringList fields : rows) {
        for (QString &value : fields)
            value = field(value);
        text += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    file.write(text);
    return file.commit();
}

} // namespace plova
