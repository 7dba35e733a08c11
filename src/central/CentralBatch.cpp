#include "central/CentralBatch.h"

#include "central/CentralSchema.h"
#include "central/CentralSummary.h"
#include "central/PgConnection.h"
#include "central/StationContact.h"
#include "datalog/LogRange.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <limits>

namespace plova {

namespace {

struct CentralTable
{
    const char *name;
    const char *columns;
};

const CentralTable kTables[LocalOutbox::kTables] = {
    {"rfidiodata", "station, logid, datano, rfidname, rfiduid, iodate, iotime, no1, no2, no3, no4, iostatus, ioday,"
                   " iotimestamp, no1value, no2value"},
    {"alarmevent", "station, logid, eventno, eventtime, eventms, rfiduid, rfidname, kind, quantity, bound, value,"
                   " limitvalue, operator, detail, comment, eventday"},
    {"audittrail", "station, logid, entryno, entrytime, entryms, login, program, what, subject, oldvalue, newvalue,"
                   " entryday"},
};

// The SQLSTATE of a row whose key is there already.
const QLatin1String kUniqueViolation("23505");

// A column the central table types strictly: a text another program left
// that is no number goes as null rather than stopping every later batch.
QByteArray wholeOrNull(QByteArrayView text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? QByteArray::number(value) : QByteArray();
}

QByteArray smallOrNull(QByteArrayView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= -32768 && value <= 32767 ? QByteArray::number(value) : QByteArray();
}

QByteArray numberOrNull(QByteArrayView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? QByteArray::number(value, 'g', 17) : QByteArray();
}

// The number the viewer reads from a reading's text. Plus zero: the viewer
// shows -0 as 0.
std::optional<double> readingOf(QByteArrayView text)
{
    const std::optional<double> value = LogRange::readingNumber(text);
    return value ? std::optional(*value + 0.0) : std::nullopt;
}

// A reading as the typed column holds it (shortest form that reads back the
// same), or null.
QByteArray readingOrNull(std::optional<double> value)
{
    if (!value)
        return QByteArray();
    char digits[32];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), *value);
    return error == std::errc() ? QByteArray(digits, end - digits) : QByteArray();
}

// The time of a reading as the viewer places it, in UTC as Qt's
// ISODateWithMs writes it; null when its date or time cannot be read. Rows
// in order mostly fall on the day of the row before, whose date is kept.
class ReadingTimestamps
{
public:
    QByteArray operator()(QByteArrayView date, QByteArrayView time)
    {
        const QDate day = LogRange::storedDate(date);
        const int seconds = LogRange::secondsOfDay(time);
        if (!day.isValid() || seconds < 0)
            return QByteArray();
        const qint64 ms = m_clock.msecsAt(day, seconds);
        const qint64 utcDay = ms / kDayMs - (ms % kDayMs < 0 ? 1 : 0);
        if (utcDay != m_utcDay) {
            const QDate utcDate = QDate::fromJulianDay(kEpochJulianDay + utcDay);
            m_utcDay = utcDay;
            m_datePart = utcDate.year() >= 1 && utcDate.year() <= 9999 ? utcDate.toString(Qt::ISODate).toLatin1() + 'T'
                                                                       : QByteArray();
        }
        if (m_datePart.isNull())
            return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
        const int inDay = int(ms - utcDay * kDayMs);
        char text[] = "00:00:00.000Z";
        const auto put = [&text](int at, int value, int digits) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                text[at + i] = char('0' + value % 10);
        };
        put(0, inDay / 3600000, 2);
        put(3, inDay / 60000 % 60, 2);
        put(6, inDay / 1000 % 60, 2);
        put(9, inDay % 1000, 3);
        QByteArray timestamp = m_datePart;
        return timestamp.append(text, qsizetype(sizeof text - 1));
    }

private:
    static constexpr qint64 kDayMs = 86400000;
    static constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    LocalClock m_clock;
    qint64 m_utcDay = std::numeric_limits<qint64>::min();
    QByteArray m_datePart;
};

QDate eventDay(QByteArrayView time, QByteArrayView ms)
{
    const QDateTime parsed = QDateTime::fromString(QString::fromUtf8(time), Qt::ISODate);
    if (parsed.isValid())
        return CentralSchema::partitionDay(parsed.date().toString(Qt::ISODate));
    bool ok = false;
    const qint64 since = ms.toLongLong(&ok);
    return ok ? CentralSchema::partitionDay(QDateTime::fromMSecsSinceEpoch(since).date().toString(Qt::ISODate))
              : CentralSchema::kUndated;
}

// Appends one line of COPY text field by field.
class CopyLine
{
public:
    explicit CopyLine(QByteArray &text)
        : m_text(text)
    {
    }
    ~CopyLine() { m_text += '\n'; }
    CopyLine(const CopyLine &) = delete;
    CopyLine &operator=(const CopyLine &) = delete;

    CopyLine &operator<<(QByteArrayView field)
    {
        if (!m_first)
            m_text += '\t';
        m_first = false;
        appendCopyField(m_text, field);
        return *this;
    }

private:
    QByteArray &m_text;
    bool m_first = true;
};

} // namespace

void appendCopyField(QByteArray &line, QByteArrayView text)
{
    if (text.isNull()) {
        line += "\\N";
        return;
    }
    // Most fields need no escape: append them whole.
    const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(text.begin(), text.end(), special)) {
        line += text;
        return;
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

std::optional<CentralBatch> CentralBatch::read(LocalOutbox &outbox, LocalOutbox::Table table, const QString &station,
                                               qint64 rowNumber, int limit)
{
    bool read = false;
    CentralBatch batch(table, station, outbox.logId(),
                       [&](const RowVisit &visit) { read = outbox.visitAfter(table, rowNumber, limit, visit); });
    return read ? std::optional(std::move(batch)) : std::nullopt;
}

CentralBatch::CentralBatch(LocalOutbox::Table table, const QString &station, const QString &logId,
                           const std::function<void(const RowVisit &)> &readRows)
    : m_table(table),
      m_station(station),
      m_hours(station.toUtf8(), logId.toUtf8())
{
    const QByteArray stationText = station.toUtf8();
    const QByteArray logIdText = logId.toUtf8();
    // Rows in order mostly share the day of the row before.
    QByteArray dateText;
    QDate day;
    QByteArray dayText;
    ReadingTimestamps timestampOrNull;
    QDate lastDay;
    readRows([&](const LocalOutbox::Row &row) {
        ++m_rowCount;
        CopyLine line(m_copyText);
        line << stationText << logIdText << row.field(0);
        if (table == LocalOutbox::Table::Readings) {
            // RFIDName .. No4 as they are, IOStatus as a number.
            for (int field = 1; field <= 8; ++field)
                line << row.field(field);
            line << smallOrNull(row.field(9));
            if (dayText.isNull() || row.field(3) != dateText) {
                dateText = row.field(3).toByteArray();
                day = CentralSchema::partitionDay(QString::fromUtf8(dateText));
                dayText = day.toString(Qt::ISODate).toLatin1();
            }
            if (!row.isNull(2))
                noteTag(row.field(2), row.field(1), dayText);
        } else {
            // Alarm events and audit entries: the time with its offset, then
            // milliseconds since the epoch.
            line << row.field(1) << wholeOrNull(row.field(2));
            if (table == LocalOutbox::Table::Events) {
                for (int field = 3; field <= 7; ++field)
                    line << row.field(field);
                line << numberOrNull(row.field(8)) << numberOrNull(row.field(9)) << row.field(10) << row.field(11)
                     << row.field(12);
            } else {
                for (int field = 3; field <= 8; ++field)
                    line << row.field(field);
            }
            day = eventDay(row.field(1), row.field(2));
            dayText = day.toString(Qt::ISODate).toLatin1();
        }
        line << dayText;
        const qint64 rowNumber = row.field(0).toLongLong();
        if (table == LocalOutbox::Table::Readings) {
            const std::optional<double> no1 = readingOf(row.field(5)), no2 = readingOf(row.field(6));
            line << timestampOrNull(row.field(3), row.field(4)) << readingOrNull(no1) << readingOrNull(no2);
            // A reading without a tag or a date is in no range the viewer reads.
            if (!row.isNull(2) && !row.isNull(3))
                m_hours.add(row.field(2), row.field(3), row.field(4), rowNumber, no1.value_or(0), no2.value_or(0));
        }
        if (m_days.isEmpty() || day != lastDay) {
            m_days.insert(day);
            lastDay = day;
        }
        m_lastRowNumber = std::max(m_lastRowNumber, rowNumber);
    });
}

void CentralBatch::noteTag(QByteArrayView uid, QByteArrayView name, const QByteArray &day)
{
    // Copied only when new: a batch holds the same few tags over and over.
    const auto tag = m_tags.find(uid);
    if (tag == m_tags.end()) {
        m_tags.emplace(uid.toByteArray(), std::pair(name.toByteArray(), day));
        return;
    }
    auto &[knownName, knownDay] = tag->second;
    if (knownName.isNull() != name.isNull() || knownName != name)
        knownName = name.toByteArray();
    knownDay = day;
}

QLatin1String CentralBatch::columns(LocalOutbox::Table table) { return QLatin1String(kTables[int(table)].columns); }

bool CentralBatch::send(PgConnection &server, CentralSchema &schema, QString *reason) const
{
    const auto failed = [&](const QString &what) {
        *reason = QStringLiteral("%1: %2").arg(what, server.lastError());
        server.rollback();
        return false;
    };
    if (!schema.ensureMonths(QLatin1String(kTables[int(m_table)].name), m_days))
        return failed(QStringLiteral("Cannot add a month to the central tables"));
    // Rows are there already only when an acknowledgement was lost: the
    // plain COPY refuses the batch then, and it goes again through a staging
    // table that skips them.
    if (insert(server, Existing::Refused))
        return true;
    if (server.lastSqlState() != kUniqueViolation)
        return failed(QStringLiteral("The central database refused the rows"));
    server.rollback();
    return insert(server, Existing::Skipped) || failed(QStringLiteral("The central database refused the rows"));
}

bool CentralBatch::insert(PgConnection &server, Existing existing) const
{
    const QString name = QLatin1String(kTables[int(m_table)].name);
    const QString staging = name + QStringLiteral("_in");
    const bool skip = existing == Existing::Skipped;
    return server.exec(QStringLiteral("BEGIN")) && (!skip || createStaging(server, staging, name))
           && server.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(skip ? staging : name, columns(m_table)),
                            m_copyText)
           && store(server,
                    skip ? QStringLiteral("INSERT INTO %1 SELECT * FROM %2 ON CONFLICT DO NOTHING").arg(name, staging)
                         : QString())
           && (m_tags.empty() || noteTags(server))
           && (!m_contactLag || noteStationContact(server, m_station, *m_contactLag))
           && server.exec(QStringLiteral("COMMIT"));
}

bool CentralBatch::store(PgConnection &server, const QString &fromStaging) const
{
    if (m_table != LocalOutbox::Table::Readings)
        return fromStaging.isEmpty() || server.exec(fromStaging);
    // The readings' summaries take the rows that went in, in the same
    // transaction, so that they never disagree with the rows: all of the
    // batch, summed up here, or those the server did not have yet.
    if (!fromStaging.isEmpty())
        return server.exec(CentralSummary::addStatement(fromStaging + QStringLiteral(" RETURNING *")));
    return m_hours.isEmpty() || server.exec(CentralSummary::addBucketsStatement(), {QString::fromUtf8(m_hours.json())});
}

bool CentralBatch::createStaging(PgConnection &server, const QString &staging, const QString &table)
{
    return server.exec(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (LIKE %2) ON COMMIT DELETE ROWS").arg(staging, table));
}

bool CentralBatch::noteTags(PgConnection &server) const
{
    QJsonArray rows;
    for (const auto &[uid, latest] : m_tags) {
        const auto &[name, day] = latest;
        rows.append(QJsonObject{{QStringLiteral("station"), m_station},
                                {QStringLiteral("rfiduid"), QString::fromUtf8(uid)},
                                {QStringLiteral("rfidname"), name.isNull() ? QJsonValue() : QString::fromUtf8(name)},
                                {QStringLiteral("lastday"), QString::fromLatin1(day)}});
    }
    // A tag whose name and last day are there already is left as it is.
    return server.exec(QStringLiteral("INSERT INTO centraltag AS t (station, rfiduid, rfidname, lastday)"
                                      " SELECT station, rfiduid, rfidname, lastday"
                                      " FROM json_populate_recordset(NULL::centraltag, $1::json)"
                                      " ON CONFLICT (station, rfiduid) DO UPDATE SET rfidname = excluded.rfidname,"
                                      " lastday = greatest(t.lastday, excluded.lastday)"
                                      " WHERE t.rfidname IS DISTINCT FROM excluded.rfidname"
                                      " OR t.lastday IS DISTINCT FROM greatest(t.lastday, excluded.lastday)"),
                       {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}

} // namespace plova
