#pragma once

#include "datalog/RangeStatistics.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace plova {

class PgConnection;

// What the site's pages show, read from the central database over the
// visitor's own connection (so the role's rights decide what it sees). Each
// returns nothing, with the connection's lastError(), when the server
// refuses or fails.

// Every station with its last contact, its forwarding lag and whether it is
// silent (not heard for longer than `silenceSeconds`), and every tag with its
// last reading, its limits in force and its state ("alarm",
// "acknowledged", "not heard", "normal"), alarms first.
std::optional<QJsonObject> readDashboard(PgConnection &server, int silenceSeconds);

// Narrows a list: empty fields match everything. `tag` is found in a tag's
// UID or name, `text` in any other column; both ignore case.
struct ListFilter
{
    QString station, tag, text;
};

// At most this many rows, newest first.
inline constexpr int kListRows = 500;

// The alarm journal of every station, newest first.
std::optional<QJsonArray> readJournal(PgConnection &server, const ListFilter &filter);
// The audit trail of every station, newest first; a tag matches the subject.
std::optional<QJsonArray> readAuditTrail(PgConnection &server, const ListFilter &filter);

// The limits a station's tag was judged against, period by period, oldest
// first, from the station's journal.
std::optional<LimitPeriods> readLimitPeriods(PgConnection &server, const QString &station, const QString &uid);

} // namespace plova
