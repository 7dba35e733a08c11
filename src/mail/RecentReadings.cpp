#include "mail/RecentReadings.h"

namespace plova {

namespace {

QString textOf(const SqliteStatement &rows, int column) { return QString::fromUtf8(rows.valueText(column)); }

} // namespace

QList<RecentReading> recentReadings(const SqliteDb &db, const QString &uid, int count)
{
    // The (RFIDUid, IODate, IOTime) index gives them without a sort.
    SqliteStatement rows(db, "SELECT IODate, IOTime, No1, No2 FROM RFIDIOData WHERE RFIDUid = ?1"
                             " ORDER BY IODate DESC, IOTime DESC LIMIT ?2");
    QList<RecentReading> readings;
    if (!rows.isValid())
        return readings;
    rows.bindText(1, uid);
    rows.bind(2, qint64(count));
    while (rows.step() == SQLITE_ROW)
        readings.append({textOf(rows, 0).left(10), textOf(rows, 1), textOf(rows, 2), textOf(rows, 3)});
    return readings;
}

QList<TagLatest> latestOfEveryTag(const SqliteDb &db)
{
    // Once a day on the mail thread: a pass over the UID index is fine.
    SqliteStatement rows(db, "SELECT RFIDUid, RFIDName, IODate, IOTime, No1, No2 FROM RFIDIOData WHERE DataNo IN"
                             " (SELECT max(DataNo) FROM RFIDIOData GROUP BY RFIDUid) ORDER BY RFIDUid");
    QList<TagLatest> tags;
    if (!rows.isValid())
        return tags;
    while (rows.step() == SQLITE_ROW)
        tags.append({textOf(rows, 0),
                     textOf(rows, 1),
                     {textOf(rows, 2).left(10), textOf(rows, 3), textOf(rows, 4), textOf(rows, 5)}});
    return tags;
}

} // namespace plova
