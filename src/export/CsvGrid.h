#pragma once

#include <QList>
#include <QStringList>

class QTableWidget;

namespace plova {

// The main window's tag grid seen as CSV rows. The grid's title row is its
// horizontal header; every table row is a tag row.

// The text of every tag row, cell by cell (empty for a cell without an item).
QList<QStringList> gridRows(const QTableWidget &grid);

// Row numbers of the first and the last row appended by a load; both 0 when
// no line gave a row.
struct CsvAppended
{
    int first = 0;
    int last = 0;
};

// Appends the rows of a file's lines to the grid. An empty grid first gets
// the six titles "NO", "UID", "Date", "Time", "Temperature", "Humidity".
// Afterwards the grid is scrolled to its top with row 1, columns 1 to 4,
// selected.
CsvAppended appendCsvLines(QTableWidget &grid, const QStringList &lines);

} // namespace plova
