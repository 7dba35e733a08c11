#pragma once

#include <QTableWidget>
#include <QWidget>

namespace plova::test {

// The main window's tag grid, as the operator sees it.
inline QTableWidget &mainGrid(const QWidget &window) { return *window.findChild<QTableWidget *>("grdUID"); }

// A cell's text; empty for a cell that shows nothing.
inline QString gridText(const QWidget &window, int row, int column)
{
    const QTableWidgetItem *item = mainGrid(window).item(row, column);
    return item ? item->text() : QString();
}

inline int gridRowCount(const QWidget &window) { return mainGrid(window).rowCount(); }

} // namespace plova::test
