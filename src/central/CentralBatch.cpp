#include "CentralBatch.h"

#include "CentralSchema.h"
#include "PgConnection.h"

#include <QDateTime>

namespace plova {

namespace {

struct CentralTable
{
    const char *name;
    const char *columns;
    const char *afterInsert; // or null
};

const CentralTable kTables[LocalOutbox::kTables] = {
    {"rfidiodata", "station, logid, datano, rfidname, rfiduid, iodate, iotime, no1, no2, no3, no4, iostatus, ioday",
     "INSERT INTO centraltag (station, rfiduid, rfidname, lastday)"
     " SELECT DISTINCT ON (rfiduid) station, rfiduid, rfidname, ioday FROM rfidiodata_in"
     " WHERE rfiduid IS NOT NULL ORDER BY rfiduid, datano DESC"
     " ON CONFLICT (station, rfiduid) DO UPDATE SET rfidname = excluded.rfidname,"
     " lastday = greatest(centraltag.lastday, excluded.lastday)"},
    {"alarmevent",
     "station, logid, eventno, eventtime, eventms, rfiduid, rfidname, kind, quantity, bound, value, limitvalue,"
     " operator, detail, eventday",
     nullptr},
};

// A column the central table types strictly: a text another program left
// that is no number goes as null rather than stopping every later batch.
QString wholeOrNull(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(value) : QString();
}

QString smallOrNull(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= -32768 && value <= 32767 ? QString::number(value) : QString();
}

QString numberOrNull(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? QString::number(value, 'g', 17) : QString();
}

QDate eventDay(const QString &time, const QString &ms)
{
    const QDateTime parsed = QDateTime::fromString(time, Qt::ISODate);
    if (parsed.isValid())
        return CentralSchema::partitionDay(parsed.date().toString(Qt::ISODate));
    bool ok = false;
    const qint64 since = ms.toLongLong(&ok);
    return ok ? CentralSchema::partitionDay(QDateTime::fromMSecsSinceEpoch(since).date().toString(Qt::ISODate))
              : CentralSchema::kUndated;
}

} // namespace

void appendCopyField(QByteArray &line, const QString &value)
{
    if (value.isNull()) {
        line += "\\N";
        return;
    }
    for (const char c : value.toUtf8()) {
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

CentralBatch::CentralBatch(LocalOutbox::Table table, const QString &station, const QString &logId,
                           const QList<QStringList> &rows)
    : m_table(table)
{
    m_copyText.reserve(rows.size() * 120);
    for (const QStringList &row : rows) {
        QStringList fields{station, logId, row[0]};
        QDate day;
        if (table == LocalOutbox::Table::Readings) {
            // RFIDName .. No4 as they are, IOStatus as a number.
            fields << row.mid(1, 8) << smallOrNull(row[9]);
            day = CentralSchema::partitionDay(row[3]);
        } else {
            fields << row[1] << wholeOrNull(row[2]) << row.mid(3, 5) << numberOrNull(row[8]) << numberOrNull(row[9])
                   << row[10] << row[11];
            day = eventDay(row[1], row[2]);
        }
        fields << day.toString(Qt::ISODate);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                m_copyText += '\t';
            appendCopyField(m_copyText, fields[i]);
        }
        m_copyText += '\n';
        m_days.insert(day);
        m_lastRowNumber = std::max(m_lastRowNumber, row[0].toLongLong());
    }
}

QLatin1String CentralBatch::columns(LocalOutbox::Table table) { return QLatin1String(kTables[int(table)].columns); }

bool CentralBatch::send(PgConnection &server, CentralSchema &schema, QString *reason) const
{
    const CentralTable &table = kTables[int(m_table)];
    const QString name = QString::fromLatin1(table.name);
    const QString staging = name + QStringLiteral("_in");
    const auto failed = [&](const QString &what) {
        *reason = QStringLiteral("%1: %2").arg(what, server.lastError());
        server.rollback();
        return false;
    };
    if (!schema.ensureMonths(name, m_days))
        return failed(QStringLiteral("Cannot add a month to the central tables"));
    if (!server.exec(QStringLiteral("BEGIN"))
        || !server.exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (LIKE %2) ON COMMIT DELETE ROWS").arg(staging, name))
        || !server.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(staging, columns(m_table)), m_copyText)
        || !server.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 ON CONFLICT DO NOTHING").arg(name, staging))
        || (table.afterInsert && !server.exec(QString::fromLatin1(table.afterInsert)))
        || !server.exec(QStringLiteral("COMMIT")))
        return failed(QStringLiteral("The central database refused the rows"));
    return true;
}

} // namespace plova
