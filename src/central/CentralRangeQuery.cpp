#include "central/CentralRangeQuery.h"

#include "central/CentralSchema.h"

namespace plova {

CentralRangeQuery::CentralRangeQuery(const QString &station, const RangeTexts &texts)
    : m_params{station,
               QString::fromUtf8(texts.uid),
               QString::fromUtf8(texts.startDate),
               QString::fromUtf8(texts.endDate),
               QString::fromUtf8(texts.startTime),
               QString::fromUtf8(texts.endTime),
               CentralSchema::partitionDay(QString::fromUtf8(texts.startDate)).toString(Qt::ISODate),
               CentralSchema::partitionDay(QString::fromUtf8(texts.endDate)).toString(Qt::ISODate)}
{
}

const QString &CentralRangeQuery::condition()
{
    // ioday picks the month partitions; rows whose date is no date sit in
    // the undated one. The texts decide, compared as SQLite compares them.
    static const QString condition =
        QStringLiteral("station = $1::text AND rfiduid = $2::text"
                       " AND (ioday BETWEEN $7::date AND $8::date OR ioday = '%1'::date)"
                       " AND iodate COLLATE \"C\" >= $3::text AND iodate COLLATE \"C\" <= $4::text"
                       " AND (iodate COLLATE \"C\" > $3::text OR iotime COLLATE \"C\" >= $5::text)"
                       " AND (iodate COLLATE \"C\" < $4::text OR iotime COLLATE \"C\" <= $6::text)")
            .arg(CentralSchema::kUndated.toString(Qt::ISODate));
    return condition;
}

QString CentralRangeQuery::reading(const char *column)
{
    // Blanks around it and one leading plus sign are allowed; the exponent
    // is bounded so that no text overflows the cast.
    return QStringLiteral(
               "(CASE WHEN btrim(%1, E' \\t\\r\\n') ~ '^\\+?-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]{1,3})?$'"
               " THEN regexp_replace(btrim(%1, E' \\t\\r\\n'), '^\\+', '')::numeric ELSE 0 END)")
        .arg(QLatin1String(column));
}

const QString &CentralRangeQuery::timeOrder()
{
    static const QString order =
        QStringLiteral("iodate COLLATE \"C\" NULLS FIRST, iotime COLLATE \"C\" NULLS FIRST, logid, datano");
    return order;
}

QString CentralRangeQuery::columnOrder(int column, bool descending)
{
    // The keys the local table sorts by: the day, the time as text, the
    // readings as numbers.
    QString key;
    switch (column) {
    case LogRange::IODate:
        key = QStringLiteral("ioday");
        break;
    case LogRange::IOTime:
        key = QStringLiteral("coalesce(iotime, '') COLLATE \"C\"");
        break;
    case LogRange::No1:
        key = reading("no1");
        break;
    case LogRange::No2:
        key = reading("no2");
        break;
    default:
        return QString();
    }
    return key + (descending ? QStringLiteral(" DESC, ") : QStringLiteral(", ")) + timeOrder();
}

QString CentralRangeQuery::rowsStatement(const QString &order)
{
    return QStringLiteral("SELECT iodate, iotime, no1, no2 FROM rfidiodata WHERE ") + condition()
           + QStringLiteral(" ORDER BY ") + order;
}

} // namespace plova
