#pragma once

#include <QString>
#include <functional>

class QIODevice;

namespace plova {

class RangeRows;

// One field of an exported line: quoted when it holds a comma, a quote or a
// line break, and a text a spreadsheet would take for a formula (starting
// with =, +, -, @, a tab or a carriage return) led by a single quote so it
// shows as text.
QString csvTextField(const QString &text);

enum class ExportResult { Written, Cancelled, Failed };

// Writes every row of the range, in the order the table shows them, as
// UTF-8 lines "date,time,temperature,humidity,name,UID" under a title line;
// readings as numbers with a point. The file appears under its name only
// once complete: a cancelled or failed export leaves no file there, and an
// existing file as it was. `progress` gets rows written and rows in all, and
// cancels by returning false.
ExportResult exportRangeCsv(RangeRows &range, const QString &name, const QString &uid, const QString &path,
                            const std::function<bool(qint64 done, qint64 total)> &progress = {});
// The same lines written to `out`, which keeps what was written before a
// cancel or a failure.
ExportResult writeRangeCsv(RangeRows &range, const QString &name, const QString &uid, QIODevice &out,
                           const std::function<bool(qint64 done, qint64 total)> &progress = {});

} // namespace plova
