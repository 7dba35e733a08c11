#pragma once

#include "datalog/SqliteDb.h"
#include "mail/MailSchedule.h"

namespace plova {

// The MailOpenAlarm table of the data log file: the alarms open for mail and
// how far each has been followed up, so that a restart goes on with them.

// Puts alarms in place of what the table held; false when that failed and
// the table is as it was.
bool keepOpenAlarms(const SqliteDb &db, const QList<MailSchedule::OpenAlarm> &alarms);
// What the table holds, oldest first; empty when there is no table yet. A
// row that cannot be read back as an alarm is left out.
QList<MailSchedule::OpenAlarm> keptOpenAlarms(const SqliteDb &db);

} // namespace plova
