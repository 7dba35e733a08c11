#pragma once

#include <QDate>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace plova {

class SqliteDb;
struct SqliteError;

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
// own failures except openAppend and the deletion, which report them, and
// append, which keeps what it could not write.
//
// Appending never waits for a lock: a reading that cannot be written at once
// (another program holds a write transaction, the disk is full) waits, in
// order, in memory and is written on a later append or writeWaiting(); only
// a lock that was not there before is first waited out for up to kBusyWaitMs
// through the wait it is given, since another writer's transaction (this
// station's forwarder keeping its position) often lasts a few milliseconds.
// At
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
    static constexpr int kBusyWaitMs = 50;
    static constexpr int kBusyStepMs = 5;

    // Waits ms milliseconds, as the caller's loop waits.
    using Wait = std::function<void(int ms)>;

    // Whether appends link each row into the data log's chain (LogChain);
    // Unlinked only measures what the chain costs.
    enum class Chaining { Linked, Unlinked };

    explicit DataLog(QString path, qsizetype maxWaiting = kMaxWaiting, Chaining chaining = Chaining::Linked);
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
    // Without a wait, a lock sends readings to wait at once.
    void setWait(Wait wait) { m_wait = std::move(wait); }
    LogBacklog backlog() const { return m_backlog; }
    void closeAppend();

    // Every reading deleted in one transaction that stays open until the
    // caller's own part of the same change is done: commit() makes it last;
    // destroyed without it, the data log stays as it was. Started at once;
    // a log that cannot be changed (another program holds the write lock,
    // waited for up to kCloseWaitMs) fails it, and commit() then gives false.
    class Deletion
    {
    public:
        ~Deletion();
        Deletion(const Deletion &) = delete;
        Deletion &operator=(const Deletion &) = delete;

        // True once the deletion is written, or when there was no data log.
        bool commit();
        // Why it failed; empty while it has not.
        const QString &failure() const { return m_failure; }
        // It failed because another connection holds the write lock.
        bool busy() const { return m_busy; }
        // How many readings it deletes.
        qint64 readingsDeleted() const { return m_deleted; }

    private:
        friend class DataLog;
        explicit Deletion(const QString &path);
        void begin(const QString &path);
        void fail(const SqliteError &error);

        std::unique_ptr<SqliteDb> m_db;
        bool m_pending = false; // a transaction is open
        bool m_busy = false;
        qint64 m_deleted = 0;
        QString m_failure;
    };
    std::unique_ptr<Deletion> beginDeleteAll() const;
    // beginDeleteAll() and commit() at once; reason says why when it fails.
    bool deleteAll(QString *reason = nullptr);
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
    Wait m_wait;
    Chaining m_chaining;
};

} // namespace plova
