#include "AlarmJournal.h"

#include "SqliteConnection.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace plova {

namespace {

// EventMs (milliseconds since the epoch) orders and selects by time whatever
// offsets the EventTime texts carry.
const QString kCreateTable = QStringLiteral("CREATE TABLE IF NOT EXISTS AlarmEvent ("
                                            " EventNo INTEGER PRIMARY KEY AUTOINCREMENT,"
                                            " EventTime VARCHAR(32),"
                                            " EventMs INTEGER,"
                                            " RFIDUid VARCHAR(30),"
                                            " RFIDName VARCHAR(50),"
                                            " Kind VARCHAR(20),"
                                            " Quantity VARCHAR(12),"
                                            " Bound VARCHAR(8),"
                                            " Value REAL,"
                                            " LimitValue REAL,"
                                            " Operator VARCHAR(64),"
                                            " Detail VARCHAR(200) DEFAULT '' )");
const QString kCreateIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS AlarmEventUidTime ON AlarmEvent (RFIDUid, EventMs)");

QVariant optionalNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

std::optional<double> numberOrNone(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

struct AlarmJournal::Writer
{
    explicit Writer(const QString &path)
        : connection(path, SqliteConnection::Mode::ReadWrite),
          insert(connection.database())
    {
    }

    bool open()
    {
        // A lock another program holds is never waited for.
        return connection.exec(QStringLiteral("PRAGMA busy_timeout=0"))
               && insert.prepare(QStringLiteral(
                   "INSERT INTO AlarmEvent (EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value,"
                   " LimitValue, Operator, Detail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
               && connection.applyWriterSettings();
    }

    bool write(const AlarmEvent &event);

    // Declaration order matters: the query goes before its connection.
    SqliteConnection connection;
    QSqlQuery insert;
};

AlarmJournal::AlarmJournal(QString dataLogPath)
    : m_path(std::move(dataLogPath))
{
}

AlarmJournal::~AlarmJournal() = default;

bool AlarmJournal::createTableIfMissing(const QString &dataLogPath)
{
    if (!QFileInfo(dataLogPath).isFile())
        return false;
    SqliteConnection connection(dataLogPath, SqliteConnection::Mode::ReadWrite);
    // A lock another program holds is not waited for.
    if (!connection.exec(QStringLiteral("PRAGMA busy_timeout=0")))
        return false;
    connection.exec(kCreateTable);
    connection.exec(kCreateIndex);
    QSqlQuery probe(connection.database());
    return probe.exec(QStringLiteral("SELECT EventNo FROM AlarmEvent LIMIT 0"));
}

bool AlarmJournal::record(AlarmEvent event)
{
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(std::move(event));
    return writeWaiting();
}

bool AlarmJournal::writeWaiting()
{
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
            // event tries a fresh connection.
            m_writer.reset();
            return false;
        }
        m_waiting.removeFirst();
    }
    return true;
}

bool AlarmJournal::Writer::write(const AlarmEvent &event)
{
    insert.bindValue(0, isoTimeWithOffset(event.time));
    insert.bindValue(1, event.time.toMSecsSinceEpoch());
    insert.bindValue(2, event.uid);
    insert.bindValue(3, event.name);
    insert.bindValue(4, alarmKindText(event.kind));
    insert.bindValue(5, alarmQuantityText(event.quantity));
    insert.bindValue(6, alarmBoundText(event.bound));
    insert.bindValue(7, optionalNumber(event.value));
    insert.bindValue(8, optionalNumber(event.limit));
    insert.bindValue(9, event.operatorName);
    insert.bindValue(10, event.detail);
    return insert.exec();
}

void AlarmJournal::close() { m_writer.reset(); }

void AlarmJournal::setPath(const QString &dataLogPath)
{
    close();
    if (dataLogPath != m_path)
        m_waiting.clear();
    m_path = dataLogPath;
}

QList<AlarmEvent> queryAlarmEvents(const QString &dataLogPath, const AlarmQuery &request)
{
    QList<AlarmEvent> events;
    if (!QFileInfo(dataLogPath).isFile())
        return events;
    SqliteConnection connection(dataLogPath, SqliteConnection::Mode::ReadOnly);
    {
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        QString statement = QStringLiteral(
            "SELECT EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue,"
            " Operator, Detail FROM AlarmEvent WHERE EventMs >= :from AND EventMs <= :to");
        if (!request.uid.isEmpty())
            statement += QStringLiteral(" AND RFIDUid = :uid");
        statement += QStringLiteral(" ORDER BY EventMs DESC, EventNo DESC");
        if (!query.prepare(statement))
            return events;
        query.bindValue(QStringLiteral(":from"), request.from.toMSecsSinceEpoch());
        query.bindValue(QStringLiteral(":to"), request.to.toMSecsSinceEpoch());
        if (!request.uid.isEmpty())
            query.bindValue(QStringLiteral(":uid"), request.uid);
        if (!query.exec())
            return events;
        while (query.next()) {
            AlarmEvent event;
            event.number = query.value(0).toLongLong();
            event.time = QDateTime::fromString(query.value(1).toString(), Qt::ISODate);
            if (!event.time.isValid())
                event.time = QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong());
            event.uid = query.value(3).toString();
            event.name = query.value(4).toString();
            event.kind = alarmKindFromText(query.value(5).toString()).value_or(AlarmKind::Raised);
            event.quantity = alarmQuantityFromText(query.value(6).toString()).value_or(AlarmQuantity::None);
            event.bound = alarmBoundFromText(query.value(7).toString()).value_or(AlarmBound::None);
            event.value = numberOrNone(query.value(8));
            event.limit = numberOrNone(query.value(9));
            event.operatorName = query.value(10).toString();
            event.detail = query.value(11).toString();
            events.append(event);
        }
    }
    return events;
}

} // namespace plova
