#include "mail/RecentReadings.h"

namespace plova {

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
    const auto text = [&rows](int column) {
        const QByteArray value = rows.valueText(column);
        return QString::fromUtf8(value);
    };
    while (rows.step() == SQLITE_ROW)
        readings.append({text(0).left(10), text(1), text(2), text(3)});
    return readings;
}

} // namespace plova
