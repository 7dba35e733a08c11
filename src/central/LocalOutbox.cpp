#include "central/LocalOutbox.h"

#include "datalog/SqliteConnection.h"
#include "datalog/SqliteDb.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace plova {

namespace {

struct TableQueries
{
    const char *name;
    const char *key;
    const char *positionColumn;
    const char *select;
};

const TableQueries kQueries[LocalOutbox::kTables] = {
    {"RFIDIOData", "DataNo", "LastDataNo",
     "SELECT DataNo, RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus FROM RFIDIOData"},
    {"AlarmEvent", "EventNo", "LastEventNo",
     "SELECT EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue, Operator,"
     " Detail FROM AlarmEvent"},
};

// A value as Qt SQL gives it as text, in UTF-8: null stays null, numbers in
// their shortest form.
QByteArray valueText(const SqliteStatement &query, int column)
{
    switch (query.type(column)) {
    case SQLITE_NULL:
        return QByteArray();
    case SQLITE_INTEGER:
        return QByteArray::number(query.integer(column));
    case SQLITE_FLOAT:
        return QByteArray::number(query.real(column), 'g', QLocale::FloatingPointShortest);
    default: {
        // An empty text is not a null.
        const QByteArrayView text = query.text(column);
        return text.isEmpty() ? QByteArray("") : text.toByteArray();
    }
    }
}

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
    close();
    m_connection = std::make_unique<SqliteConnection>(m_path, SqliteConnection::Mode::ReadWrite);
    // A position lost in a power cut only sends a batch again, which the
    // server ignores: no need to wait for the disk at every batch.
    if (!m_connection->isOpen() || !m_connection->exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyWaitMs))
        || !m_connection->exec(QStringLiteral("PRAGMA synchronous=NORMAL")) || !readPosition()) {
        if (m_lastError.isEmpty())
            m_lastError = m_connection->database().lastError().text();
        if (reason)
            *reason = QStringLiteral("The data log %1 cannot be read: %2").arg(m_path, m_lastError);
        close();
        return false;
    }
    m_handle = m_connection->handle();
    return true;
}

void LocalOutbox::close()
{
    m_handle = nullptr;
    m_connection.reset();
}

bool LocalOutbox::readPosition()
{
    QSqlQuery query(m_connection->database());
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CentralForward"
                                   " (LogId TEXT NOT NULL, LastDataNo INTEGER NOT NULL, LastEventNo INTEGER NOT NULL)"))
        || !query.exec(QStringLiteral("SELECT LogId, LastDataNo, LastEventNo FROM CentralForward"))) {
        m_lastError = query.lastError().text();
        return false;
    }
    if (query.next()) {
        m_logId = query.value(0).toString();
        m_position[0] = query.value(1).toLongLong();
        m_position[1] = query.value(2).toLongLong();
        return true;
    }
    // A file of its own: a new identity, nothing forwarded yet.
    m_logId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_position[0] = m_position[1] = 0;
    query.prepare(QStringLiteral("INSERT INTO CentralForward (LogId, LastDataNo, LastEventNo) VALUES (?, 0, 0)"));
    query.addBindValue(m_logId);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    return true;
}

bool LocalOutbox::hasTable(const char *name)
{
    SqliteStatement query(m_handle, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, QByteArrayView(name));
    return query.step() == SQLITE_ROW;
}

std::optional<QList<QByteArrayList>> LocalOutbox::after(Table table, qint64 rowNumber, int limit)
{
    const TableQueries &queries = kQueries[int(table)];
    if (!hasTable(queries.name))
        return QList<QByteArrayList>();
    // A plain statement: Qt SQL would wrap every value in a QVariant first.
    SqliteStatement query(m_handle, QStringLiteral("%1 WHERE %2 > ? ORDER BY %2 LIMIT ?")
                                        .arg(QLatin1String(queries.select), QLatin1String(queries.key))
                                        .toUtf8()
                                        .constData());
    if (!query.isValid()) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_handle));
        return std::nullopt;
    }
    query.bind(1, rowNumber);
    query.bind(2, qint64(limit));
    QList<QByteArrayList> rows;
    rows.reserve(limit);
    const int columns = sqlite3_column_count(query.get());
    int result = SQLITE_ROW;
    while ((result = query.step()) == SQLITE_ROW) {
        QByteArrayList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row << valueText(query, column);
        rows << row;
    }
    if (result != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_handle));
        return std::nullopt;
    }
    return rows;
}

qint64 LocalOutbox::waiting(Table table)
{
    const TableQueries &queries = kQueries[int(table)];
    if (!hasTable(queries.name))
        return 0;
    // Counting the rows would read every one of them, at every batch.
    SqliteStatement last(m_handle, QStringLiteral("SELECT ifnull(max(%1), 0) FROM %2")
                                       .arg(QLatin1String(queries.key), QLatin1String(queries.name))
                                       .toUtf8()
                                       .constData());
    return last.isValid() && last.step() == SQLITE_ROW ? std::max<qint64>(last.integer(0) - m_position[int(table)], 0)
                                                       : 0;
}

bool LocalOutbox::advance(Table table, qint64 lastRowNumber)
{
    QSqlQuery query(m_connection->database());
    query.prepare(QStringLiteral("UPDATE CentralForward SET %1 = ? WHERE LogId = ?")
                      .arg(QLatin1String(kQueries[int(table)].positionColumn)));
    query.addBindValue(lastRowNumber);
    query.addBindValue(m_logId);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return false;
    }
    m_position[int(table)] = lastRowNumber;
    return true;
}

} // namespace plova
