#pragma once

#include <QModelIndex>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <vector>

class QTableView;

namespace plova {

// Keeps a table's columns as wide as their titles and contents need (with
// the window's font), never narrower than the given widths, and lets the
// last column take the room that is left. Refits, coalesced, whenever the
// contents or the font change; a few changed or new cells are measured alone
// and widen their columns only when they no longer fit, since measuring a
// column means laying out every row's text. Owned by the table.
class ColumnFit : public QObject
{
public:
    // Each column is also at least as wide as a cell showing its text of
    // minimumTexts, so that its least width grows with the font.
    ColumnFit(QTableView *table, std::vector<int> minimumWidths, QStringList minimumTexts = {});

    // From now on every shown column stays within the table's width: when
    // they need more room than there is, the widest give way first, never
    // below their titles, and the table keeps room for all titles.
    void keepAllInView();

    // Fits the columns now.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchModel();
    // Refits later unless every cell of the block fits its column as it is.
    void checkCells(int firstRow, int lastRow, int firstColumn, int lastColumn);
    int minimumWidth(int column) const;
    // Narrows the widest of the shown columns until they all fit the view.
    void shareWidth(std::vector<int> &widths) const;

    QTableView *m_table;
    std::vector<int> m_minimumWidths;
    QStringList m_minimumTexts;
    bool m_keepAllInView = false;
    QTimer m_pending;
};

} // namespace plova
