#pragma once

#include <QModelIndex>
#include <QObject>
#include <QTimer>
#include <vector>

class QTableView;

namespace plova {

// Keeps a table's columns as wide as their titles and contents need (with
// the window's font), never narrower than the given widths, and lets the
// last column take the room that is left. Refits, coalesced, whenever the
// contents change; a few changed or new cells are measured alone and widen
// their columns only when they no longer fit, since measuring a column
// means laying out every row's text. Owned by the table.
class ColumnFit : public QObject
{
public:
    ColumnFit(QTableView *table, std::vector<int> minimumWidths);

    // Fits the columns now.
    void fit();

private:
    void watchModel();
    // Refits later unless every cell of the block fits its column as it is.
    void checkCells(int firstRow, int lastRow, int firstColumn, int lastColumn);

    QTableView *m_table;
    std::vector<int> m_minimumWidths;
    QTimer m_pending;
};

} // namespace plova
