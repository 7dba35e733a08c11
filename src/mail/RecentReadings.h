#pragma once

#include "datalog/SqliteDb.h"
#include "mail/AlarmMail.h"

namespace plova {

// A tag's last count rows in the data log's RFIDIOData, newest first; empty
// when there are none or the table cannot be read.
QList<RecentReading> recentReadings(const SqliteDb &db, const QString &uid, int count);

// Every tag in RFIDIOData with its last row, by UID.
QList<TagLatest> latestOfEveryTag(const SqliteDb &db);

} // namespace plova
