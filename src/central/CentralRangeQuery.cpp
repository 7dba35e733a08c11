#include "central/CentralRangeQuery.h"

#include "central/CentralSchema.h"
#include "central/CentralSummary.h"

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
    // Null in the typed column where the text is no number.
    return QStringLiteral("coalesce(%1value, 0)").arg(QLatin1String(column));
}

namespace {

// Which summaries hold only rows of the range. A day strictly between the
// range's first and last date has all its rows in it, whatever their time.
// On those two dates an hour slot (the first two characters of IOTime, or
// all of a shorter one) that compares past the start time's two (on the
// first) and before the end time's two (on the last) has too: its IOTimes
// all compare past the one and before the other. So has the start time's
// own hour when its first reading's key (`first`) compares at or past the
// start time: a key is its IOTime and a space, and a space is below every
// character of the viewer's time texts, so no key of an earlier IOTime
// does. And so has the end time's hour when its last reading's key
// (`last`) compares before the end time followed by chr(1): no key of a
// later IOTime does.
QString wholeDay(const QString &date) { return QStringLiteral("(%1 > $3::text AND %1 < $4::text)").arg(date); }

QString wholeHourOfFirstOrLastDay(const QString &date, const QString &timed, const QString &slot, const QString &first,
                                  const QString &last)
{
    return QStringLiteral("(%1 IN ($3::text, $4::text) AND %2"
                          " AND (%1 > $3::text OR %3 > left($5::text, 2)"
                          " OR (%3 = left($5::text, 2) AND (%4) COLLATE \"C\" >= $5::text))"
                          " AND (%1 < $4::text OR %3 < left($6::text, 2)"
                          " OR (%3 = left($6::text, 2) AND (%5) COLLATE \"C\" < $6::text || chr(1))))")
        .arg(date, timed, slot, first, last);
}

// The first or last key of the hour summary of IODate `date` and `slot`.
QString hourKey(const char *key, const char *date, const char *slot)
{
    return QStringLiteral("SELECT %1 FROM rfidiohour WHERE station = $1::text AND rfiduid = $2::text"
                          " AND iodate = %2::text AND timed AND slot = %3")
        .arg(QLatin1String(key), QLatin1String(date), QLatin1String(slot));
}

// The range's rows that no whole day or hour holds. They lie in the start
// time's hour on the first date and in the end time's hour on the last (the
// viewer's time texts are digits), which bounds the index's range to them.
const QString &rowsOutsideSummaries()
{
    static const QString rows =
        CentralRangeQuery::condition()
        + QStringLiteral(" AND ioday IN ($7::date, $8::date, '%1'::date)"
                         " AND ((iodate COLLATE \"C\" = $3::text AND iotime COLLATE \"C\" <"
                         " left($5::text, 1) || chr(ascii(substr($5::text, 2, 1)) + 1))"
                         " OR (iodate COLLATE \"C\" = $4::text AND iotime COLLATE \"C\" >= left($6::text, 2)))"
                         " AND %2 IS NOT TRUE")
              .arg(CentralSchema::kUndated.toString(Qt::ISODate),
                   wholeHourOfFirstOrLastDay(
                       QStringLiteral("iodate COLLATE \"C\""), QStringLiteral("iotime IS NOT NULL"),
                       QStringLiteral("left(iotime, 2) COLLATE \"C\""), hourKey("firstrow", "$3", "left($5::text, 2)"),
                       hourKey("lastrow", "$4", "left($6::text, 2)")));
    return rows;
}

const QString kSummaryOfTag = QStringLiteral("station = $1::text AND rfiduid = $2::text");

// A bucket's columns from a summary: its slot at this level, then its first
// and last keys and extremes.
QString summaryBuckets(const char *table, const QString &slot, const QString &where)
{
    return QStringLiteral("SELECT iodate, %2 AS slot, firstrow AS f, lastrow AS l, no1min AS tmin, no1max AS tmax,"
                          " no2min AS hmin, no2max AS hmax, readings AS n FROM %1 WHERE %3 AND %4")
        .arg(QLatin1String(table), slot, kSummaryOfTag, where);
}

} // namespace

QString CentralRangeQuery::dayRowsStatement()
{
    return QStringLiteral("SELECT iodate, iotime, no1, no2 FROM rfidiodata WHERE ") + condition()
           + QStringLiteral(" AND iodate COLLATE \"C\" = $9::text AND ioday IN ($10::date, '%1'::date)"
                            " ORDER BY %2 OFFSET $11::bigint LIMIT $12::bigint")
                 .arg(CentralSchema::kUndated.toString(Qt::ISODate), timeOrder());
}

QString CentralRangeQuery::bucketsStatement(SummaryLevel level)
{
    // The slot of a row without IOTime is null, as left() makes it.
    const QString rowBuckets =
        QStringLiteral("SELECT iodate, left(iotime, %1) AS slot, k AS f, k AS l, t AS tmin, t AS tmax, h AS hmin,"
                       " h AS hmax, 1 AS n FROM (SELECT iodate, iotime, %2 AS k, %3 AS t, %4 AS h FROM rfidiodata"
                       " WHERE %5) r")
            .arg(slotLength(level))
            .arg(CentralSummary::rowKey(), reading("no1"), reading("no2"),
                 level == SummaryLevel::Minute ? condition() : rowsOutsideSummaries());
    const QString wholeHours =
        wholeHourOfFirstOrLastDay(QStringLiteral("iodate"), QStringLiteral("timed"), QStringLiteral("slot"),
                                  QStringLiteral("firstrow"), QStringLiteral("lastrow"));
    // Buckets a summary holds whole, a row each, and those made of parts:
    // the rows outside the summaries and, for days, the hours of the
    // range's first and last day. No bucket is of both kinds.
    QString whole;
    QStringList parts;
    if (level == SummaryLevel::Day) {
        const QString daySlot = QStringLiteral("CASE WHEN timed THEN '' END");
        whole = summaryBuckets("rfidioday", daySlot, wholeDay(QStringLiteral("iodate")));
        parts << summaryBuckets("rfidiohour", daySlot, wholeHours);
    } else if (level == SummaryLevel::Hour) {
        whole = summaryBuckets("rfidiohour", QStringLiteral("CASE WHEN timed THEN slot END"),
                               QStringLiteral("(%1 OR %2)").arg(wholeDay(QStringLiteral("iodate")), wholeHours));
    }
    parts << rowBuckets;
    // The first and last reading of a bucket come with its lowest and highest
    // key, both readings behind the key's order.
    const QString merged =
        QStringLiteral("SELECT iodate, slot, min(f), max(l), min(tmin), max(tmax), min(hmin), max(hmax), sum(n) FROM ("
                       "SELECT iodate COLLATE \"C\" AS iodate, slot COLLATE \"C\" AS slot, f COLLATE \"C\" AS f,"
                       " l COLLATE \"C\" AS l, tmin, tmax, hmin, hmax, n FROM (%1) u) b GROUP BY iodate, slot")
            .arg(parts.join(QStringLiteral(" UNION ALL ")));
    return whole.isEmpty() ? merged : whole + QStringLiteral(" UNION ALL ") + merged;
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
    const QString rows = QStringLiteral("SELECT iodate, iotime, no1, no2 FROM rfidiodata WHERE ") + condition();
    return order.isEmpty() ? rows : rows + QStringLiteral(" ORDER BY ") + order;
}

} // namespace plova
