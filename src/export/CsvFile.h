#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QDate;

namespace plova {

// The grid's CSV files: one grid row per line, five fields, no quoting, lines
// ended by CR LF, no title line. Everything here works on plain text rows so
// it does not depend on the window's grid.

// A chosen name that does not contain "CSV" (any case) gets ".CSV" appended;
// any other name is kept as it is.
QString fixCsvFileName(const QString &chosen);

// What the save dialog proposes: reader name + "_" + day as yyyyMMdd.
QString proposedSaveName(const QString &readerName, const QDate &day);

// What the open dialog proposes for an existing file: its name without folder,
// cut before the first occurrence of its extension; empty without extension.
QString proposedLoadName(const QString &path);

// The first five cells of a row joined with commas (missing cells empty).
QString csvLine(const QStringList &cells);

// Writes one line per row. The old file is replaced only once the new one is
// completely written, so a failure leaves it as it was. Creates missing
// folders. False on any failure, and reason (when given) says why.
bool writeCsvFile(const QString &path, const QList<QStringList> &rows, QString *reason = nullptr);

// The file's lines; a line ends at CR LF, CR or LF. Nothing when the file
// cannot be read.
std::optional<QStringList> readCsvLines(const QString &path);

// Grid rows for the lines of a file: lines of fewer than five fields are
// skipped; each other line gives its number (four digits, counting on from
// firstNumber) followed by its fields 2 to 5.
QList<QStringList> rowsFromCsvLines(const QStringList &lines, int firstNumber);

} // namespace plova
