#pragma once

#include <QList>
#include <QStringList>

class QAbstractItemModel;
class QItemSelectionModel;

namespace plova {

class TagListModel;

// The main window's tag list seen as CSV rows: every model row is a tag row,
// and the titles are the model's header.

// The text of every row, cell by cell.
QList<QStringList> gridRows(const QAbstractItemModel &rows);

// What a load did: the row numbers of the first and the last appended row,
// both 0 when no line gave a row; linesRead once the file's lines reached
// the list, which then goes back to its first row.
struct CsvAppended
{
    int first = 0;
    int last = 0;
    bool linesRead = false;
};

// Appends the rows of a file's lines to the tag list. An empty list first
// gets the six titles "NO", "UID", "Date", "Time", "Temperature", "Humidity".
// Afterwards row 1 is selected, whole, with its cell in column 1 current;
// selection may select in a model on the list, such as a view's proxy.
CsvAppended appendCsvLines(TagListModel &tags, QItemSelectionModel &selection, const QStringList &lines);

} // namespace plova
