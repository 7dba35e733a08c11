#pragma once

#include <QAbstractItemModel>
#include <QTableView>
#include <QWidget>

namespace plova::test {

// The main window's tag grid, as the operator sees it.
inline QTableView &mainGrid(const QWidget &window) { return *window.findChild<QTableView *>("grdUID"); }

// A cell's text; empty for a cell that shows nothing.
inline QString gridText(const QWidget &window, int row, int column)
{
    return mainGrid(window).model()->index(row, column).data().toString();
}

inline int gridRowCount(const QWidget &window) { return mainGrid(window).model()->rowCount(); }

} // namespace plova::test
