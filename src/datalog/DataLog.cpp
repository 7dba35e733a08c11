#include "datalog/DataLog.h"

#include "datalog/LogChain.h"
#include "datalog/LogSummary.h"
#include "datalog/SqliteDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <optional>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace plova {

namespace {

// With synchronous=NORMAL a commit reaches the log file but is synced only by
// a checkpoint; checkpointing every second bounds what a power cut can take.
constexpr int kCheckpointIntervalMs = 1000;
constexpr int kPageCacheKiB = 256;
constexpr qsizetype kBlockRows = 64;
constexpr qint64 kBlockMs = 1000;

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Gives a finished file its name unless that name exists, in one atomic
// step. QFile::rename is no such step: when the name appears meanwhile it
// falls back to copying over it, which would wipe a log another program has
// just begun to write.
bool publishUnlessTaken(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0)
        return true;
    // A file system without hard links may still rename without replacing.
    return errno != EEXIST
           && ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace

struct DataLog::Cursor
{
    Cursor(const QString &path, Chaining chaining)
        : db(path, SqliteDb::Mode::ReadWrite)
    {
        if (chaining == Chaining::Linked)
            chain.emplace(db);
    }

    // Prepares before it sets anything, so a file without the table is left
    // byte for byte as it was.
    bool open(QString &reason)
    {
        if (db.isOpen())
            insert.emplace(db,
                           "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!insert || !insert->isValid()) {
            reason = db.lastError().text;
            return false;
        }
        checkpointStatement.emplace(db, "PRAGMA wal_checkpoint(PASSIVE)");
        if (!checkpointStatement->isValid() || !db.applyWriterSettings() || !limitPageCache() || !setBusyWait(0)
            || !canWrite(reason)) {
            if (reason.isEmpty())
                reason = db.lastError().text;
            return false;
        }
        sinceCheckpoint.start();
        timer.setInterval(kCheckpointIntervalMs);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (linkDue(0))
                linkNow();
            if (unsynced)
                checkpoint();
        });
        timer.start();
        return true;
    }

    // SQLite opens a write-protected file for reading without a word, and
    // in WAL mode even takes the write lock; only a write tells. This one
    // deletes nothing and is rolled back. A lock another program holds is no
    // reason to refuse: what it delays waits in memory.
    bool canWrite(QString &reason)
    {
        if (!db.exec("BEGIN IMMEDIATE")) {
            const SqliteError error = db.lastError();
            reason = error.text;
            return error.isLock();
        }
        const bool written = db.exec("DELETE FROM RFIDIOData WHERE 0");
        if (!written)
            reason = db.lastError().text;
        return db.exec("ROLLBACK") && written;
    }

    bool setBusyWait(int ms) { return db.setBusyTimeout(ms); }
    // An append touches the table's last page and its tag's place in the
    // index. With many tags those places outnumber any small cache, and the
    // system's file cache serves them as fast (no slower in the thousand-tag
    // loop's figures), so the appender keeps an eighth of SQLite's 2 MiB.
    bool limitPageCache() { return db.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB)); }

    // Writes the first count records in one transaction (a single one on its
    // own, unless its block is due to be linked); false, with nothing
    // written, when any step fails.
    bool write(const std::deque<LogRecord> &records, qsizetype count)
    {
        const size_t before = unlinked.size();
        const bool linking = chain && linkDue(count);
        if (count == 1 && !linking) {
            if (!insertRow(records.front()))
                return false;
            written();
            return true;
        }
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        bool done = true;
        for (qsizetype i = 0; done && i < count; ++i)
            done = insertRow(records[size_t(i)]);
        if (done && linking)
            done = linkBlock();
        if (!done || !exec("COMMIT")) {
            db.exec("ROLLBACK");
            unlinked.resize(before);
            return false;
        }
        if (linking)
            unlinked.clear();
        written();
        return true;
    }

    // A block is linked once it holds kBlockRows rows or its first row is
    // kBlockMs old: one page more in one commit of many, where a link per row
    // cost every commit a page (1.37 times the time of appending without).
    bool linkDue(qsizetype adding) const
    {
        return qsizetype(unlinked.size()) + adding >= kBlockRows
               || (!unlinked.empty() && blockAge.elapsed() >= kBlockMs);
    }

    bool linkBlock()
    {
        if (chain->link(readingsTable(), unlinked))
            return true;
        lastError = db.lastError();
        return false;
    }

    // The block so far linked in a transaction of its own (the timer's, and
    // at the end of appending); false when it could not be.
    bool linkNow()
    {
        if (!chain || unlinked.empty())
            return true;
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        if (!linkBlock() || !exec("COMMIT")) {
            db.exec("ROLLBACK");
            return false;
        }
        unlinked.clear();
        written();
        return true;
    }

    bool exec(const char *statement)
    {
        if (db.exec(statement))
            return true;
        lastError = db.lastError();
        return false;
    }

    bool insertRow(const LogRecord &record)
    {
        insert->bindText(1, record.name);
        insert->bindText(2, record.uid);
        // A date as ISO text, a null one as NULL.
        if (record.date.isValid())
            insert->bind(3, record.date.toString(Qt::ISODate).toUtf8());
        else
            insert->bindNull(3);
        insert->bindText(4, record.time);
        insert->bind(5, numberText(record.temperature).toUtf8());
        insert->bind(6, numberText(record.humidity).toUtf8());
        // Empty, not null: the spare columns hold '' as their default does.
        insert->bind(7, QByteArrayView(""));
        insert->bind(8, QByteArrayView(""));
        insert->bind(9, qint64(record.kind));
        if (!insert->run()) {
            lastError = db.lastError();
            return false;
        }
        if (chain) {
            if (unlinked.empty())
                blockAge.start();
            unlinked.push_back(sqlite3_last_insert_rowid(db.handle()));
        }
        return true;
    }

    // After a commit: a transaction would refuse the checkpoint.
    void written()
    {
        unsynced = true;
        if (sinceCheckpoint.elapsed() >= kCheckpointIntervalMs)
            checkpoint();
    }

    void checkpoint()
    {
        checkpointStatement->run();
        unsynced = false;
        sinceCheckpoint.restart();
    }

    // Declaration order matters: the statements go before their connection.
    SqliteDb db;
    std::optional<LogChain> chain;
    std::optional<SqliteStatement> insert;
    std::optional<SqliteStatement> checkpointStatement;
    // The rows this connection wrote since its last link.
    std::vector<qint64> unlinked;
    QElapsedTimer blockAge;
    QElapsedTimer sinceCheckpoint;
    QTimer timer;
    bool unsynced = false;
    SqliteError lastError;
};

DataLog::DataLog(QString path, qsizetype maxWaiting, Chaining chaining)
    : m_path(std::move(path)),
      m_maxWaiting(maxWaiting),
      m_chaining(chaining)
{
}

DataLog::~DataLog() { closeAppend(); }

bool DataLog::exists() const { return QFileInfo(m_path).isFile(); }

const QString &DataLog::createTableStatement()
{
    static const QString statement = QStringLiteral("CREATE TABLE RFIDIOData ("
                                                    " DataNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                                    " RFIDName VARCHAR(50),"
                                                    " RFIDUid VARCHAR(30),"
                                                    " IODate DATETIME,"
                                                    " IOTime VARCHAR(20),"
                                                    " No1 VARCHAR(20) DEFAULT '',"
                                                    " No2 VARCHAR(20) DEFAULT '',"
                                                    " No3 VARCHAR(20) DEFAULT '',"
                                                    " No4 VARCHAR(20) DEFAULT '',"
                                                    " IOStatus SMALLINT DEFAULT '0' )");
    return statement;
}

const QString &DataLog::createIndexStatement()
{
    static const QString statement =
        QStringLiteral("CREATE INDEX RFIDIODataUidTime ON RFIDIOData (RFIDUid, IODate, IOTime)");
    return statement;
}

void DataLog::createIfMissing()
{
    if (exists())
        return;
    // A name of this process's own: programs starting together (two
    // services, or a service and the window) each build their own file, and
    // the first rename wins.
    const QString building = m_path + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    removeDatabaseFiles(building);
    bool built = false;
    {
        const SqliteDb db(building, SqliteDb::Mode::Create);
        built = db.applyWriterSettings() && db.exec("BEGIN") && db.exec(createTableStatement())
                && db.exec(createIndexStatement()) && LogChain::startAfresh(db, LogChain::Start::Created)
                && db.exec("COMMIT");
    }
    // A file that appeared meanwhile is kept as it is.
    if (built)
        publishUnlessTaken(building, m_path);
    removeDatabaseFiles(building);
}

bool DataLog::openAppend(QString *reason)
{
    closeAppend();
    m_backlog = LogBacklog();
    if (!exists())
        return true;
    auto cursor = std::make_unique<Cursor>(m_path, m_chaining);
    QString why;
    if (!cursor->open(why)) {
        if (!QFileInfo(m_path).isWritable())
            why = QStringLiteral("the file is write-protected");
        if (reason)
            *reason = why;
        return false;
    }
    m_cursor = std::move(cursor);
    return true;
}

void DataLog::append(const LogRecord &record)
{
    if (!m_cursor)
        return;
    if (qsizetype(m_waiting.size()) >= m_maxWaiting) {
        m_waiting.pop_front();
        ++m_backlog.dropped;
    }
    m_waiting.push_back(record);
    writeWaiting();
}

void DataLog::writeWaiting()
{
    if (!m_cursor || m_waiting.empty())
        return;
    const qsizetype count = std::min<qsizetype>(qsizetype(m_waiting.size()), kBatchSize);
    bool written = m_cursor->write(m_waiting, count);
    // A lock already found on the last pass is not waited for again: the
    // loop goes on and the readings wait.
    for (int waited = 0; !written && m_wait && !m_backlog.busy && m_cursor->lastError.isLock() && waited < kBusyWaitMs;
         waited += kBusyStepMs) {
        m_wait(kBusyStepMs);
        written = m_cursor->write(m_waiting, count);
    }
    if (written) {
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + count);
        m_backlog.busy = false;
        m_backlog.failure.clear();
    } else {
        m_backlog.busy = m_cursor->lastError.isLock();
        m_backlog.failure = m_cursor->lastError.text;
    }
    m_backlog.waiting = qsizetype(m_waiting.size());
}

void DataLog::closeAppend()
{
    if (m_cursor && !m_waiting.empty()) {
        m_cursor->setBusyWait(kCloseWaitMs);
        qsizetype before = 0;
        while (!m_waiting.empty() && qsizetype(m_waiting.size()) != before) {
            before = qsizetype(m_waiting.size());
            writeWaiting();
        }
        m_backlog.dropped += qint64(m_waiting.size());
        m_backlog.waiting = 0;
        m_waiting.clear();
    }
    if (m_cursor) {
        m_cursor->setBusyWait(kCloseWaitMs);
        m_cursor->linkNow();
    }
    m_cursor.reset();
}

bool DataLog::isAppendOpen() const { return m_cursor != nullptr; }

DataLog::Deletion::Deletion(const QString &path)
{
    if (QFileInfo::exists(path))
        begin(path);
}

DataLog::Deletion::~Deletion()
{
    if (m_pending)
        m_db->exec("ROLLBACK");
}

void DataLog::Deletion::begin(const QString &path)
{
    m_db = std::make_unique<SqliteDb>(path, SqliteDb::Mode::ReadWrite);
    if (!m_db->isOpen()) {
        fail(m_db->lastError());
        return;
    }
    // Prepared before anything is set, so a file without the table is left
    // byte for byte as it was.
    SqliteStatement remove(*m_db, "DELETE FROM RFIDIOData");
    if (!remove.isValid() || !m_db->applyWriterSettings()) {
        fail(m_db->lastError());
        return;
    }
    // Another program's write transaction may be about to end; a held lock
    // is not worth freezing the window for longer.
    m_db->setBusyTimeout(kCloseWaitMs);
    if (!m_db->exec("BEGIN IMMEDIATE")) {
        fail(m_db->lastError());
        return;
    }
    m_pending = true;
    // Without the summaries' triggers the delete empties the table at once
    // instead of running a trigger per row; the next view rebuilds them.
    if (!LogSummary::drop(m_db->handle()))
        m_failure = QStringLiteral("the summary tables cannot be dropped");
    else if (!remove.run())
        fail(m_db->lastError());
    else if (m_deleted = sqlite3_changes64(m_db->handle()); !LogChain::startAfresh(*m_db, LogChain::Start::Cleared))
        fail(m_db->lastError());
}

void DataLog::Deletion::fail(const SqliteError &error)
{
    m_busy = error.isLock();
    m_failure = error.text.isEmpty() ? QStringLiteral("unknown error") : error.text;
}

bool DataLog::Deletion::commit()
{
    if (!m_failure.isEmpty())
        return false;
    if (!m_pending)
        return true; // no data log, nothing to delete
    if (!m_db->exec("COMMIT")) {
        fail(m_db->lastError());
        return false;
    }
    m_pending = false;
    return true;
}

std::unique_ptr<DataLog::Deletion> DataLog::beginDeleteAll() const
{
    return std::unique_ptr<Deletion>(new Deletion(m_path));
}

bool DataLog::deleteAll(QString *reason)
{
    const std::unique_ptr<Deletion> deletion = beginDeleteAll();
    if (deletion->commit())
        return true;
    if (reason)
        *reason = deletion->failure();
    return false;
}

QString DataLog::numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'g', 15);
}

} // namespace plova
