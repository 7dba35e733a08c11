/*
 * Records audit entries in the AuditTrail table of an existing data log and reads them back.
 * record queues an entry, and writeWaiting sends the queue oldest first through a Writer. The
 * Writer holds one read-write connection, a LogChain, and an INSERT prepared inside its first
 * transaction, where the table and index are also created. Each entry's row and chain link commit
 * together. A lock keeps the connection and the entry; any other failure drops the connection.
 * queryAuditTrail and lastAuditValue open read-only connections of their own.
 */
#include "datalog/AuditTrail.h"

#include "datalog/AlarmEvent.h"
#include "datalog/LogChain.h"
#include "datalog/SqliteDb.h"

#include <QFileInfo>

namespace plova {

namespace {

// EntryMs (milliseconds since the epoch) orders and selects by time whatever
// offsets the EntryTime texts carry.
const char *const kCreateTable = "CREATE TABLE IF NOT EXISTS AuditTrail ("
                                 " EntryNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " EntryTime VARCHAR(32),"
                                 " EntryMs INTEGER,"
                                 " Login VARCHAR(64),"
                                 " Program VARCHAR(20),"
                                 " What VARCHAR(40),"
                                 " Subject VARCHAR(50),"
                                 " OldValue TEXT,"
                                 " NewValue TEXT )";
const char *const kCreateIndex = "CREATE INDEX IF NOT EXISTS AuditTrailTime ON AuditTrail (EntryMs)";
// This column order fixes the indexes entryOf reads, 0 to 8.
const char *const kColumns = "EntryNo, EntryTime, EntryMs, Login, Program, What, Subject, OldValue, NewValue";

QString textOf(const SqliteStatement &row, int column) { return QString::fromUtf8(row.text(column)); }

// A time that is not ISO text falls back to the EntryMs milliseconds in column 2.
AuditEntry entryOf(const SqliteStatement &row)
{
    AuditEntry entry;
    entry.number = row.integer(0);
    entry.time = QDateTime::fromString(textOf(row, 1), Qt::ISODate);
    if (!entry.time.isValid())
        entry.time = QDateTime::fromMSecsSinceEpoch(row.integer(2));
    entry.login = textOf(row, 3);
    entry.program = textOf(row, 4);
    entry.what = textOf(row, 5);
    entry.subject = textOf(row, 6);
    entry.oldValue = textOf(row, 7);
    entry.newValue = textOf(row, 8);
    return entry;
}

} // namespace

struct AuditTrail::Writer
{
    explicit Writer(const QString &path)
        : db(path, SqliteDb::Mode::ReadWrite),
          chain(db)
    {
    }

    // A lock another program holds is never waited for.
    bool open() { return db.isOpen() && db.setBusyTimeout(0) && db.applyWriterSettings(); }

    // The table, its row and the row's link together or not at all.
    bool write(const AuditEntry &entry)
    {
        // With the zero busy timeout a held lock fails here at once, and busy records it for
        // writeWaiting.
        if (!db.exec("BEGIN IMMEDIATE")) {
            busy = db.lastError().isLock();
            return false;
        }
        if (insertRow(entry)) {
            const qint64 rowNo = sqlite3_last_insert_rowid(db.handle());
            if (chain.link(auditTable(), {&rowNo, 1}) && db.exec("COMMIT"))
                return true;
        }
        // busy is taken before ROLLBACK, so it reflects the failing create, insert, link or
        // commit.
        busy = db.lastError().isLock();
        db.exec("ROLLBACK");
        return false;
    }

    bool insertRow(const AuditEntry &entry)
    {
        // Prepared once the table is there, inside the first transaction.
        if (!insert) {
            // The table and index are made inside the open transaction, so they commit together
            // with the first row; insert stays empty until both statements succeed.
            if (!db.exec(kCreateTable) || !db.exec(kCreateIndex))
                return false;
            insert.emplace(db, "INSERT INTO AuditTrail (EntryTime, EntryMs, Login, Program, What, Subject, OldValue,"
                               " NewValue) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        }
        if (!insert->isValid())
            return false;
        insert->bindText(1, isoTimeWithOffset(entry.time));
        insert->bind(2, entry.time.toMSecsSinceEpoch());
        insert->bindText(3, entry.login);
        insert->bindText(4, entry.program);
        insert->bindText(5, entry.what);
        insert->bindText(6, entry.subject);
        insert->bindText(7, entry.oldValue);
        insert->bindText(8, entry.newValue);
        return insert->run();
    }

    // Declaration order matters: the statement goes before its connection.
    SqliteDb db;
    LogChain chain;
    std::optional<SqliteStatement> insert;
    bool busy = false; // the last write failed on another connection's lock
};

AuditTrail::AuditTrail(QString dataLogPath)
    : m_path(std::move(dataLogPath))
{
}

AuditTrail::~AuditTrail() = default;

bool AuditTrail::record(AuditEntry entry)
{
    // With the queue full the oldest entry goes: with kMaxWaiting at 100, the 101st waiting entry
    // pushes out the first.
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(std::move(entry));
    return writeWaiting();
}

bool AuditTrail::writeWaiting()
{
    if (m_waiting.isEmpty())
        return true;
    // Opens lazily; with no file or a failed open the entries stay queued and the next call tries
    // again.
    if (!m_writer) {
        if (!QFileInfo(m_path).isFile())
            return false;
        auto writer = std::make_unique<Writer>(m_path);
        if (!writer->open())
            return false;
        m_writer = std::move(writer);
    }
    while (!m_waiting.isEmpty()) {
        if (!m_writer->write(m_waiting.front())) {
            // A table dropped or a file replaced behind our back: the next
            // try opens a fresh connection; a lock keeps this one.
            if (!m_writer->busy)
                m_writer.reset();
            return false;
        }
        // An entry leaves the queue only after its commit, so a failure keeps it first and the
        // order intact.
        m_waiting.removeFirst();
    }
    return true;
}

void AuditTrail::close(int waitMs)
{
    // The first writeWaiting tries with a zero timeout; only when something is left and a writer
    // exists is the timeout raised to waitMs for one more try before the connection closes.
    if (!writeWaiting() && waitMs > 0 && m_writer && m_writer->db.setBusyTimeout(waitMs))
        writeWaiting();
    m_writer.reset();
}

QList<AuditEntry> queryAuditTrail(const QString &dataLogPath, const QDateTime &from, const QDateTime &to,
                                  const QString &subject)
{
    QList<AuditEntry> entries;
    if (!QFileInfo(dataLogPath).isFile())
        return entries;
    const SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    // Both bounds are inclusive on EntryMs; EntryNo breaks ties within the same millisecond, later
    // insert first.
    QString statement = QStringLiteral("SELECT %1 FROM AuditTrail WHERE EntryMs >= :from AND EntryMs <= :to")
                            .arg(QLatin1String(kColumns));
    if (!subject.isEmpty())
        statement += QStringLiteral(" AND Subject = :subject");
    statement += QStringLiteral(" ORDER BY EntryMs DESC, EntryNo DESC");
    SqliteStatement query(db, statement);
    // A statement that cannot be prepared, as when the table is missing, gives an empty list.
    if (!query.isValid())
        return entries;
    query.bind(":from", from.toMSecsSinceEpoch());
    query.bind(":to", to.toMSecsSinceEpoch());
    if (!subject.isEmpty())
        query.bind(":subject", subject.toUtf8());
    while (query.step() == SQLITE_ROW)
        entries.append(entryOf(query));
    return entries;
}

std::optional<QString> lastAuditValue(const QString &dataLogPath, const QString &what)
{
    if (!QFileInfo(dataLogPath).isFile())
        return std::nullopt;
    const SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    // The latest row is chosen by EntryNo, the insertion order, not by EntryMs, so an entry
    // recorded later with an earlier clock time still wins.
    SqliteStatement query(db, "SELECT NewValue FROM AuditTrail WHERE What = ? ORDER BY EntryNo DESC LIMIT 1");
    if (!query.isValid())
        return std::nullopt;
    query.bind(1, what.toUtf8());
    // No matching row, or a failed step, gives no value.
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return textOf(query, 0);
}

} // namespace plova
