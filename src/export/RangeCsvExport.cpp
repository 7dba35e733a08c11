/*
 * Exports the rows of a log range as CSV text. exportRangeCsv opens a QSaveFile, hands the writing
 * to writeRangeCsv, and commits only when every row was written. writeRangeCsv reads the range in
 * steps of kRowsPerStep and formats each row with dateText, csvTextField and readingText,
 * reporting progress after each step. csvTextField is applied to the stored time, to dates that
 * cannot be read, and to the name and UID.
 */
#include "export/RangeCsvExport.h"

#include "datalog/DataLog.h"
#include "datalog/RangeRows.h"

#include <QSaveFile>

namespace plova {

namespace {

// Rows read from the log per step; progress is reported once a step.
constexpr int kRowsPerStep = 4096;

// The stored bytes are decoded by LogRange::readingValue and written out with DataLog::numberText.
QByteArray readingText(QByteArrayView stored) { return DataLog::numberText(LogRange::readingValue(stored)).toUtf8(); }

// A date that cannot be read is written as stored, so the export loses
// nothing of it.
QByteArray dateText(const RangeRow &row)
{
    if (row.date.isValid())
        return row.date.toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
    return csvTextField(QString::fromUtf8(row.storedDate)).toUtf8();
}

} // namespace

QString csvTextField(const QString &text)
{
    QString field = text;
    // The leading quote is added before quoting is decided: -5,2 becomes '-5,2 and then "'-5,2".
    // Inner quotes are doubled, so a"b becomes "a""b".
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))
        || field.contains(QLatin1Char('\r')))
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return field;
}

ExportResult exportRangeCsv(RangeRows &range, const QString &name, const QString &uid, const QString &path,
                            const std::function<bool(qint64 done, qint64 total)> &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::Failed;
    const ExportResult written = writeRangeCsv(range, name, uid, file, progress);
    // QSaveFile drops what it wrote unless committed.
    if (written != ExportResult::Written)
        return written;
    return file.commit() ? ExportResult::Written : ExportResult::Failed;
}

ExportResult writeRangeCsv(RangeRows &range, const QString &name, const QString &uid, QIODevice &out,
                           const std::function<bool(qint64 done, qint64 total)> &progress)
{
    // The name and UID are the same on every line, so their escaped tail is built once.
    const QByteArray tail = ',' + csvTextField(name).toUtf8() + ',' + csvTextField(uid).toUtf8() + "\r\n";
    const QByteArray title = "date,time,temperature,humidity,name,UID\r\n";
    if (out.write(title) != title.size())
        return ExportResult::Failed;
    const qint64 total = range.rowCount();
    QByteArray lines;
    // For example, 10000 rows are read in steps of 4096, 4096 and 1808, and progress is called
    // with 4096, 8192 and 10000. An empty range writes only the title line and never calls
    // progress.
    for (qint64 done = 0; done < total;) {
        const std::vector<RangeRow> rows = range.rows(done, kRowsPerStep);
        if (rows.empty())
            return ExportResult::Failed; // the log changed under the export
        lines.clear();
        for (const RangeRow &row : rows) {
            lines += dateText(row) + ',' + csvTextField(QString::fromUtf8(row.time)).toUtf8() + ','
                     + readingText(row.no1) + ',' + readingText(row.no2) + tail;
        }
        if (out.write(lines) != lines.size())
            return ExportResult::Failed;
        done += qint64(rows.size());
        if (progress && !progress(done, total))
            return ExportResult::Cancelled;
    }
    return ExportResult::Written;
}

} // namespace plova
