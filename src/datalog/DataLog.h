#pragma once

#include <QDate>
#include <QString>
#include <deque>
#include <memory>

namespace plova {

// One row of RFIDIOData as the monitoring loop appends it.
struct LogRecord
{
    QString name;           // RFIDName
    QString uid;            // RFIDUid
    QDate date;             // IODate
    QString time;           // IOTime "hh:mm:ss"
    double temperature = 0; // No1
    double humidity = 0;    // No2
    int kind = 0;           // IOStatus
};

// Readings that could not be written yet, and those given up.
struct LogBacklog
{
    qsizetype waiting = 0;
    qint64 dropped = 0;
    bool busy = false; // another connection holds the write lock
    QString failure;   // why the last write failed; empty after a success

    bool operator==(const LogBacklog &) const = default;
};

// The data log file: SQLite, table RFIDIOData. Every operation swallows its
// own failures except openAppend, which reports them, and append, which
// keeps what it could not write.
//
// Appending never waits for a lock: a reading that cannot be written at once
// (another program holds a write transaction, the disk is full) waits, in
// order, in memory and is written on a later append or writeWaiting(). At
// most kMaxWaiting readings wait; beyond that the oldest are dropped and
// counted. closeAppend() waits up to kCloseWaitMs for the lock to write what
// is left; what still cannot be written is counted as dropped.
class DataLog
{
public:
    // About an hour of readings at the fastest polling rate.
    static constexpr qsizetype kMaxWaiting = 100000;
    static constexpr int kCloseWaitMs = 1000;
    // Waiting readings are written in transactions of at most this many, so
    // a long backlog drains over several passes without stalling one.
    static constexpr int kBatchSize = 500;

    explicit DataLog(QString path, qsizetype maxWaiting = kMaxWaiting);
    ~DataLog();
    DataLog(const DataLog &) = delete;
    DataLog &operator=(const DataLog &) = delete;

    const QString &path() const { return m_path; }
    bool exists() const;
    // Builds the file under a temporary name and renames it into place, so
    // the file never exists without its table.
    void createIfMissing();
    // False when the file exists but the append cursor cannot be opened or
    // the file cannot be written, with the reason when asked; true otherwise
    // (a missing file leaves the cursor closed). A lock held by another
    // program does not count as unwritable.
    bool openAppend(QString *reason = nullptr);
    // One row, committed at once after those still waiting, or kept waiting;
    // dropped silently when the cursor is closed.
    void append(const LogRecord &record);
    // Tries again to write the readings that wait.
    void writeWaiting();
    LogBacklog backlog() const { return m_backlog; }
    void closeAppend();
    void deleteAll();
    bool isAppendOpen() const;

    // Shortest decimal text with up to 15 significant digits, point separator.
    static QString numberText(double value);

    // The statements that make an empty data log.
    static const QString &createTableStatement();
    static const QString &createIndexStatement();

private:
    QString m_path;
    struct Cursor;
    std::unique_ptr<Cursor> m_cursor;
    qsizetype m_maxWaiting;
    std::deque<LogRecord> m_waiting;
    LogBacklog m_backlog;
};

} // namespace plova
