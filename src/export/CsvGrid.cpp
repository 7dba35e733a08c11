/*
 * Bridges the tag list model and CSV text rows. gridRows reads a model's display texts, row by
 * row, for saving. appendCsvLines turns a loaded file's lines into numbered rows, appends them to
 * the TagListModel, and then moves the view's selection back to the first row.
 */
#include "export/CsvGrid.h"

#include "export/CsvFile.h"
#include "monitor/TagListModel.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace plova {

QList<QStringList> gridRows(const QAbstractItemModel &rows)
{
    QList<QStringList> texts;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c)
            cells << rows.index(r, c).data().toString();
        texts << cells;
    }
    return texts;
}

CsvAppended appendCsvLines(TagListModel &tags, QItemSelectionModel &selection, const QStringList &lines)
{
    if (tags.rowCount() == 0)
        tags.setColumnTitles({QStringLiteral("NO"), QStringLiteral("UID"), QStringLiteral("Date"),
                              QStringLiteral("Time"), QStringLiteral("Temperature"), QStringLiteral("Humidity")});

    CsvAppended appended;
    appended.linesRead = true;
    // Numbering continues from the last row: with 3 rows and two kept lines, the new rows are
    // numbered 0004 and 0005, and first and last become 4 and 5.
    const int before = tags.rowCount();
    tags.appendRows(rowsFromCsvLines(lines, before + 1));
    if (tags.rowCount() > before) {
        appended.first = before + 1;
        appended.last = tags.rowCount();
    }

    // The selection moves whenever the list has rows, even when this load added none.
    if (tags.rowCount() > 0 && selection.model()) {
        // Row 1's columns 1 to 4 are selected with the rest of the row: the
        // grid selects whole rows.
        const QModelIndex start = selection.model()->index(0, 1);
        selection.setCurrentIndex(start, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return appended;
}

} // namespace plova
