#include "datalog/AlarmJournal.h"

#include "datalog/SqliteConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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

std::optional<double> numberOrNone(const QString &text)
{
    if (text.isNull())
        return std::nullopt;
    return text.toDouble();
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
    const auto present = [&connection] {
        QSqlQuery probe(connection.database());
        return probe.exec(QStringLiteral("SELECT EventNo FROM AlarmEvent LIMIT 0"));
    };
    // A table already there needs no lock: another program writing the data
    // log (a second plova-monitor) is no reason to report the journal.
    if (present())
        return true;
    // Programs starting together each try to add it; the lock is theirs
    // for a moment only.
    if (!connection.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kCreateWaitMs)))
        return false;
    connection.exec(kCreateTable);
    connection.exec(kCreateIndex);
    return present();
}

bool AlarmJournal::record(AlarmEvent event)
{
    if (m_waiting.size() >= kMaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(std::move(event));
    return writeWaiting();
}

bool AlarmJournal::openWriter()
{
    if (m_writer)
        return true;
    if (!QFileInfo(m_path).isFile())
        return false;
    auto writer = std::make_unique<Writer>(m_path);
    if (!writer->open()) {
        m_busy = false;
        return false;
    }
    m_writer = std::move(writer);
    return true;
}

bool AlarmJournal::writeWaiting()
{
    if (m_waiting.isEmpty())
        return true;
    if (!openWriter())
        return false;
    while (!m_waiting.isEmpty()) {
        if (!m_writer->write(m_waiting.front())) {
            m_busy = isLockError(m_writer->insert.lastError());
            // A table dropped or a file replaced behind our back: the next
            // try opens a fresh connection; a lock keeps this one.
            if (!m_busy)
                m_writer.reset();
            return false;
        }
        m_waiting.removeFirst();
    }
    m_busy = false;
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

void AlarmJournal::close(int waitMs)
{
    if (!m_waiting.isEmpty() && waitMs > 0 && openWriter()
        && m_writer->connection.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(waitMs)))
        writeWaiting();
    m_writer.reset();
}

void AlarmJournal::setPath(const QString &dataLogPath)
{
    close();
    if (dataLogPath != m_path)
        m_waiting.clear();
    m_path = dataLogPath;
}

QString alarmEventColumns()
{
    return QStringLiteral("EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue,"
                          " Operator, Detail");
}

AlarmEvent alarmEventFromColumns(const QStringList &texts)
{
    AlarmEvent event;
    event.number = texts.value(0).toLongLong();
    event.time = QDateTime::fromString(texts.value(1), Qt::ISODate);
    if (!event.time.isValid())
        event.time = QDateTime::fromMSecsSinceEpoch(texts.value(2).toLongLong());
    event.uid = texts.value(3);
    event.name = texts.value(4);
    event.kind = alarmKindFromText(texts.value(5)).value_or(AlarmKind::Raised);
    event.quantity = alarmQuantityFromText(texts.value(6)).value_or(AlarmQuantity::None);
    event.bound = alarmBoundFromText(texts.value(7)).value_or(AlarmBound::None);
    event.value = numberOrNone(texts.value(8));
    event.limit = numberOrNone(texts.value(9));
    event.operatorName = texts.value(10);
    event.detail = texts.value(11);
    return event;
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
        QString statement = QStringLiteral("SELECT ") + alarmEventColumns()
                            + QStringLiteral(" FROM AlarmEvent WHERE EventMs >= :from AND EventMs <= :to");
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
        const int columns = query.record().count();
        while (query.next()) {
            QStringList texts;
            for (int column = 0; column < columns; ++column)
                texts << (query.isNull(column) ? QString() : query.value(column).toString());
            events.append(alarmEventFromColumns(texts));
        }
    }
    return events;
}

} // namespace plova
