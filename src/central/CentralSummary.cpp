#include "central/CentralSummary.h"

namespace plova {

namespace {

// The aggregates of both summaries over the readings `r` of one bucket, and
// how a bucket already there takes more of them.
const QString kColumns = QStringLiteral("readings, firstrow, lastrow, no1min, no1max, no1sum, no2min, no2max, no2sum");
const QString kAggregates = QStringLiteral("count(*), min(k), max(k), min(t), max(t), sum(t), min(h), max(h), sum(h)");
const QString kMerge =
    QStringLiteral("readings = s.readings + excluded.readings, firstrow = least(s.firstrow, excluded.firstrow),"
                   " lastrow = greatest(s.lastrow, excluded.lastrow), no1min = least(s.no1min, excluded.no1min),"
                   " no1max = greatest(s.no1max, excluded.no1max), no1sum = s.no1sum + excluded.no1sum,"
                   " no2min = least(s.no2min, excluded.no2min), no2max = greatest(s.no2max, excluded.no2max),"
                   " no2sum = s.no2sum + excluded.no2sum");

} // namespace

namespace CentralSummary {

const QString &rowKey()
{
    // Both readings as the viewer shows them: 0 for a text that is no number.
    static const QString key =
        QStringLiteral("((coalesce(iotime, '') || ' ' || logid || ' ' || lpad(datano::text, 20, '0') || ' '"
                       " || coalesce(no1value, 0) || ' ' || coalesce(no2value, 0)) COLLATE \"C\")");
    return key;
}

QString addStatement(const QString &addedRows)
{
    // A reading without a tag or a date is in no range the viewer reads.
    return QStringLiteral(
               "WITH added AS (%1),"
               " r AS (SELECT station, rfiduid, iodate, iotime IS NOT NULL AS timed,"
               " coalesce(left(iotime, 2), '') AS slot, coalesce(no1value, 0) AS t, coalesce(no2value, 0) AS h,"
               " %2 AS k FROM added WHERE rfiduid IS NOT NULL AND iodate IS NOT NULL),"
               " hours AS (INSERT INTO rfidiohour AS s (station, rfiduid, iodate, timed, slot, %3)"
               " SELECT station, rfiduid, iodate, timed, slot, %4 FROM r GROUP BY station, rfiduid, iodate, timed, slot"
               " ON CONFLICT (station, rfiduid, iodate, timed, slot) DO UPDATE SET %5)"
               " INSERT INTO rfidioday AS s (station, rfiduid, iodate, timed, %3)"
               " SELECT station, rfiduid, iodate, timed, %4 FROM r GROUP BY station, rfiduid, iodate, timed"
               " ON CONFLICT (station, rfiduid, iodate, timed) DO UPDATE SET %5")
        .arg(addedRows, rowKey(), kColumns, kAggregates, kMerge);
}

} // namespace CentralSummary

} // namespace plova
