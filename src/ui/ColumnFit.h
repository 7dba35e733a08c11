#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

class QTableView;

namespace plova {

// Keeps a table's columns as wide as their titles and contents need (with
// the window's font), never narrower than the given widths, and lets the
// last column take the room that is left. Refits, coalesced, whenever the
// contents change. Owned by the table.
class ColumnFit : public QObject
{
public:
    ColumnFit(QTableView *table, std::vector<int> minimumWidths);

    // Fits the columns now.
    void fit();

private:
    void watchModel();

    QTableView *m_table;
    std::vector<int> m_minimumWidths;
    QTimer m_pending;
};

} // namespace plova
