#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

struct sqlite3;

namespace plova {

class SqliteStatement;

// One quantity of a summary bucket: its lowest, highest, first and last
// reading as numbers (a text that is not a number counts as 0).
struct QuantitySummary
{
    double minimum = 0, maximum = 0, first = 0, last = 0;
};

// The rows of one tag within one day, hour or minute of IOTime, in the
// order the viewer shows them: IODate, then IOTime, then DataNo.
struct SummaryBucket
{
    qint64 rows = 0;
    QByteArray firstTime, lastTime;
    qint64 firstNo = 0, lastNo = 0;
    QuantitySummary temperature, humidity;

    void add(const QByteArray &time, qint64 dataNo, double temperatureValue, double humidityValue);
    void merge(const SummaryBucket &other);
    // Reads the columns Rows .. HLast of a summary row starting at `column`.
    static SummaryBucket read(const SqliteStatement &statement, int column);
};

// Levels of the summary table, coarsest first. A bucket's Slot is the
// first SlotLength characters of IOTime (the whole text when it is shorter).
enum class SummaryLevel { Day = 0, Hour = 1, Minute = 2 };
int slotLength(SummaryLevel level);
QByteArray slotOf(QByteArrayView time, SummaryLevel level);

// Summary rows of the data log kept beside RFIDIOData, which stays as it
// is. Triggers count every insert and every change of RFIDIOData, whoever
// writes the file; the summaries remember the counts they were built from,
// so rows written since are summarized before a view and a deletion or a
// change (another program, an old copy of the file) rebuilds them.
class LogSummary
{
public:
    enum class Status {
        Fresh,        // summaries match the rows
        NeedsUpdate,  // rows were only appended since
        NeedsRebuild, // missing, from another version, or rows changed
        NoLog,        // no file or no RFIDIOData
    };

    // Called with rows done and rows to do; false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    static Status check(sqlite3 *db);
    static Status check(const QString &dataLogPath);
    // Brings the summaries up to date; true when they are fresh afterwards.
    // Commits in short steps so an appender writing meanwhile is never held
    // up for long; a cancelled or broken update leaves them marked stale.
    static bool update(const QString &dataLogPath, const Progress &progress = {});
    // Drops the summary tables and triggers (before a mass delete, which
    // would otherwise fire a trigger per row); the next view rebuilds them.
    static bool drop(sqlite3 *db);

    // A tag with rows whose IOTime is not a text cannot be summarized
    // exactly; its ranges are read row by row.
    static bool isSummarizable(sqlite3 *db, QByteArrayView uid);
    // The highest DataNo the summaries cover (rows after it are not in them).
    static qint64 summarizedUpTo(sqlite3 *db);
};

} // namespace plova
