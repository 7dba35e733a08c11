/*
 * Reads the station's SQLite data log as a queue for the central forwarder. open() makes the
 * SqliteDb handle, and readPosition() loads or creates the CentralForward row that holds the log's
 * identity and the last row number forwarded per table. visitAfter() hands out the rows after a
 * row number through StatementRow, and waiting() and readingTimeAfter() look at what lies ahead.
 * advance() stores a new position once a batch is forwarded. Each table's name, key, position
 * column and select come from kQueries, indexed by Table.
 */
#include "central/LocalOutbox.h"

#include "datalog/AlarmJournal.h"
#include "datalog/SqliteDb.h"

#include <QUuid>

#include <algorithm>
#include <iterator>
#include <vector>

namespace plova {

namespace {

// One forwarded table: its name, its row-number column, its column in CentralForward and the
// select whose column order Row's fields follow.
struct TableQueries
{
    const char *name;
    const char *key;
    const char *positionColumn;
    const char *select;
};

// Indexed by int(Table), so the entries must stay in the enum's order: Readings, Events, Audit.
const TableQueries kQueries[LocalOutbox::kTables] = {
    {"RFIDIOData", "DataNo", "LastDataNo",
     "SELECT DataNo, RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus FROM RFIDIOData"},
    {"AlarmEvent", "EventNo", "LastEventNo",
     "SELECT EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue, Operator,"
     " Detail, Comment FROM AlarmEvent"},
    {"AuditTrail", "EntryNo", "LastAuditNo",
     "SELECT EntryNo, EntryTime, EntryMs, Login, Program, What, Subject, OldValue, NewValue FROM AuditTrail"},
};

// Waits this long for a writer's lock; the forwarder has time, the loop has not.
constexpr int kBusyWaitMs = 2000;

} // namespace

LocalOutbox::LocalOutbox(QString dataLogPath)
    : m_path(std::move(dataLogPath))
{
}

LocalOutbox::~LocalOutbox() = default;

bool LocalOutbox::open(QString *reason)
{
    // Drops any handle already open, so open() can be called again.
    close();
    m_db = std::make_unique<SqliteDb>(m_path, SqliteDb::Mode::ReadWrite);
    // A position lost in a power cut only sends a batch again, which the
    // server ignores: no need to wait for the disk at every batch.
    if (!m_db->isOpen() || !m_db->setBusyTimeout(kBusyWaitMs) || !m_db->exec("PRAGMA synchronous=NORMAL")
        || !readPosition()) {
        // readPosition() sets its own message. Other failures take the handle's error, read before
        // close() destroys the handle.
        if (m_lastError.isEmpty())
            m_lastError = m_db->lastError().text;
        if (reason)
            *reason = QStringLiteral("The data log %1 cannot be read: %2").arg(m_path, m_lastError);
        close();
        return false;
    }
    showOlderJournalWithComments(*m_db);
    return true;
}

void LocalOutbox::close() { m_db.reset(); }

bool LocalOutbox::readPosition()
{
    // LastAuditNo has a default, so the insert below, which names only two positions, leaves it at
    // 0.
    if (!m_db->exec("CREATE TABLE IF NOT EXISTS CentralForward (LogId TEXT NOT NULL, LastDataNo INTEGER NOT NULL,"
                    " LastEventNo INTEGER NOT NULL, LastAuditNo INTEGER NOT NULL DEFAULT 0)")) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    // A position kept from before the audit trail was forwarded.
    if (!m_db->exec("SELECT LastAuditNo FROM CentralForward LIMIT 0")
        && !m_db->exec("ALTER TABLE CentralForward ADD COLUMN LastAuditNo INTEGER NOT NULL DEFAULT 0")) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    SqliteStatement query(*m_db, "SELECT LogId, LastDataNo, LastEventNo, LastAuditNo FROM CentralForward");
    const int found = query.step();
    // Only the first row is read. This code inserts a row only when the table has none.
    if (found == SQLITE_ROW) {
        m_logId = QString::fromUtf8(query.valueText(0));
        // Columns 1 to 3 are the positions in Table order.
        for (int table = 0; table < kTables; ++table)
            m_position[table] = query.integer(table + 1);
        return true;
    }
    if (found != SQLITE_DONE) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    // A file of its own: a new identity, nothing forwarded yet.
    m_logId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::fill(std::begin(m_position), std::end(m_position), 0);
    SqliteStatement insert(*m_db, "INSERT INTO CentralForward (LogId, LastDataNo, LastEventNo) VALUES (?, 0, 0)");
    insert.bind(1, m_logId.toUtf8());
    if (!insert.run()) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    return true;
}

bool LocalOutbox::hasTable(const char *name)
{
    // A table the data log has not made yet reads as empty in visitAfter() and waiting(), not as
    // an error.
    SqliteStatement query(*m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, QByteArrayView(name));
    return query.step() == SQLITE_ROW;
}

namespace {

// The statement's current row as SqliteStatement::valueText() gives it. The
// columns' types are taken before any text: reading a number as text
// converts it in place.
class StatementRow : public LocalOutbox::Row
{
public:
    explicit StatementRow(const SqliteStatement &statement)
        : m_statement(statement),
          m_types(size_t(statement.columnCount()))
    {
    }

    // Must run after each step() and before any field(), as visitAfter() does it, so that the
    // types are those of the current row.
    void takeTypes()
    {
        for (size_t column = 0; column < m_types.size(); ++column)
            m_types[column] = m_statement.type(int(column));
    }
    // A float's text is kept in m_float, so its view lasts only until the next float field of this
    // row is asked for.
    QByteArrayView field(int column) const override
    {
        switch (m_types[size_t(column)]) {
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            // SQLite writes 15 digits; valueText() the shortest form that
            // reads back the same.
            m_float = m_statement.valueText(column);
            return m_float;
        default:
            // Other columns are viewed in place, valid only while the statement stays on this row.
            return m_statement.text(column);
        }
    }
    bool isNull(int column) const override { return m_types[size_t(column)] == SQLITE_NULL; }

private:
    const SqliteStatement &m_statement;
    std::vector<int> m_types;
    mutable QByteArray m_float;
};

} // namespace

bool LocalOutbox::visitAfter(Table table, qint64 rowNumber, int limit, const std::function<void(const Row &)> &visit)
{
    const TableQueries &queries = kQueries[int(table)];
    if (!hasTable(queries.name))
        return true;
    // For Readings this gives "SELECT DataNo, ... FROM RFIDIOData WHERE DataNo > ? ORDER BY DataNo
    // LIMIT ?".
    SqliteStatement query(*m_db, QStringLiteral("%1 WHERE %2 > ? ORDER BY %2 LIMIT ?")
                                     .arg(QLatin1String(queries.select), QLatin1String(queries.key)));
    if (!query.isValid()) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    query.bind(1, rowNumber);
    query.bind(2, qint64(limit));
    StatementRow row(query);
    int result = SQLITE_ROW;
    // visit sees the same StatementRow each time, its fields changing with each step, so it must
    // copy whatever it keeps.
    while ((result = query.step()) == SQLITE_ROW) {
        row.takeTypes();
        visit(row);
    }
    if (result != SQLITE_DONE) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    return true;
}

qint64 LocalOutbox::waiting(Table table)
{
    const TableQueries &queries = kQueries[int(table)];
    if (!hasTable(queries.name))
        return 0;
    // Counting the rows would read every one of them, at every batch.
    SqliteStatement last(*m_db, QStringLiteral("SELECT ifnull(max(%1), 0) FROM %2")
                                    .arg(QLatin1String(queries.key), QLatin1String(queries.name)));
    // With max DataNo 1500 and position 1200 this gives 300. A position past the maximum gives 0,
    // as does a read that fails.
    return last.isValid() && last.step() == SQLITE_ROW ? std::max<qint64>(last.integer(0) - m_position[int(table)], 0)
                                                       : 0;
}

std::optional<std::pair<QByteArray, QByteArray>> LocalOutbox::readingTimeAfter(qint64 rowNumber)
{
    if (!hasTable(kQueries[int(Table::Readings)].name))
        return std::nullopt;
    SqliteStatement first(*m_db, "SELECT IODate, IOTime FROM RFIDIOData WHERE DataNo > ? ORDER BY DataNo LIMIT 1");
    first.bind(1, rowNumber);
    if (!first.isValid() || first.step() != SQLITE_ROW)
        return std::nullopt;
    return std::pair(first.valueText(0), first.valueText(1));
}

bool LocalOutbox::advance(Table table, qint64 lastRowNumber)
{
    // Only the row of this log's identity is updated. The in-memory position moves only after the
    // write succeeds, so a failed write leaves both as they were.
    SqliteStatement update(*m_db, QStringLiteral("UPDATE CentralForward SET %1 = ? WHERE LogId = ?")
                                      .arg(QLatin1String(kQueries[int(table)].positionColumn)));
    update.bind(1, lastRowNumber);
    update.bind(2, m_logId.toUtf8());
    if (!update.run()) {
        m_lastError = m_db->lastError().text;
        return false;
    }
    m_position[int(table)] = lastRowNumber;
    return true;
}

} // namespace plova
