#pragma once

#include "datalog/AlarmEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace plova {

class SqliteDb;

// The AlarmEvent table of the data log file: one committed row per event.
// It lives beside RFIDIOData, which it never touches.
class AlarmJournal
{
public:
    explicit AlarmJournal(QString dataLogPath);
    ~AlarmJournal();
    AlarmJournal(const AlarmJournal &) = delete;
    AlarmJournal &operator=(const AlarmJournal &) = delete;

    // Adds the table (and its index) to an existing data log that lacks it,
    // or the Comment column to a table from before comments, waiting up to
    // kCreateWaitMs for another program's lock; never creates the file.
    // False when the table is not there with all its columns afterwards.
    static constexpr int kCreateWaitMs = 1000;
    static bool createTableIfMissing(const QString &dataLogPath);

    // Events that could not be written wait in memory, at most this many.
    static constexpr int kMaxWaiting = 1000;

    // One row, committed at once; opens the connection when needed. Never
    // waits for a lock another program holds: the event waits in memory and
    // goes in, in order, on the next record() or writeWaiting(). False when
    // something is left waiting (no file, no table, a read-only file, a lock).
    bool record(AlarmEvent event);
    // Tries again to write the events that wait; true when none is left.
    bool writeWaiting();
    int waiting() const { return int(m_waiting.size()); }
    // The last write failed because another connection holds the write lock.
    bool busy() const { return m_busy; }
    // Waits up to waitMs for a lock to write what waits, then closes the
    // connection; what is still left waits for the next write.
    void close(int waitMs = 0);
    // Another data log file: the connection to the old one closes.
    void setPath(const QString &dataLogPath);

private:
    struct Writer;
    bool openWriter();

    QString m_path;
    std::unique_ptr<Writer> m_writer;
    QList<AlarmEvent> m_waiting;
    bool m_busy = false;
};

// What the alarm log asks for: events from `from` to `to` (inclusive), of
// one tag or, with an empty uid, of all tags and of the link; in the central
// database of the tag of one station, or of every station.
struct AlarmQuery
{
    QString uid;
    QDateTime from;
    QDateTime to;
    QString station = {};
};

// A reading connection sees a journal from before comments with an empty
// Comment column (a view of its own), so one query reads old and new.
void showOlderJournalWithComments(const SqliteDb &db);

// The columns an event is read back from, in the order
// alarmEventFromColumns() takes their texts; the same names in the central
// database.
QString alarmEventColumns();
// An event from those columns' texts, a null text for a null value.
AlarmEvent alarmEventFromColumns(const QStringList &texts);

// The events of the query, newest first. Empty when the file or the table is
// missing. Reads over a read-only connection closed again before it returns.
QList<AlarmEvent> queryAlarmEvents(const QString &dataLogPath, const AlarmQuery &query);

} // namespace plova
