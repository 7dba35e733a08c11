/*
 * Saves and restores the schedule's open alarms in the data log's MailOpenAlarm table, one row per
 * alarm with the raised event and how far it has been followed up. keepOpenAlarms replaces the
 * whole table in one transaction. keptOpenAlarms reads it back in the order the alarms opened and
 * skips rows it cannot parse.
 */
#include "mail/OpenAlarmTable.h"

#include "mail/AlarmMail.h"

namespace plova {

namespace {

// Value and LimitValue may be NULL, for an alarm event without a value or a limit.
const char *const kCreateTable = "CREATE TABLE IF NOT EXISTS MailOpenAlarm ("
                                 " OpenedMs INTEGER NOT NULL,"
                                 " Kind TEXT NOT NULL,"
                                 " EventTime TEXT NOT NULL,"
                                 " RFIDUid TEXT NOT NULL,"
                                 " RFIDName TEXT NOT NULL,"
                                 " Quantity TEXT NOT NULL,"
                                 " Bound TEXT NOT NULL,"
                                 " Value REAL,"
                                 " LimitValue REAL,"
                                 " Escalated INTEGER NOT NULL,"
                                 " Reminders INTEGER NOT NULL)";

QString columnText(const SqliteStatement &statement, int column)
{
    // The byte view carries its length, so no terminating zero is needed.
    const QByteArrayView text = statement.text(column);
    return QString::fromUtf8(text.data(), text.size());
}

void bindOptional(SqliteStatement &statement, int index, std::optional<double> value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bindNull(index);
}

std::optional<double> optionalReal(const SqliteStatement &statement, int column)
{
    return statement.type(column) == SQLITE_NULL ? std::nullopt : std::optional<double>(statement.real(column));
}

bool tableExists(const SqliteDb &db)
{
    // Checked first, so reading never creates the table in a data log that has never sent mail.
    SqliteStatement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'MailOpenAlarm'");
    return table.step() == SQLITE_ROW;
}

} // namespace

bool keepOpenAlarms(const SqliteDb &db, const QList<MailSchedule::OpenAlarm> &alarms)
{
    // BEGIN IMMEDIATE takes the write lock at the start, so nothing else can write between the
    // delete and the inserts.
    if (!db.exec(kCreateTable) || !db.exec("BEGIN IMMEDIATE"))
        return false;
    bool kept = db.exec("DELETE FROM MailOpenAlarm");
    SqliteStatement insert(db, "INSERT INTO MailOpenAlarm (OpenedMs, Kind, EventTime, RFIDUid, RFIDName, Quantity,"
                               " Bound, Value, LimitValue, Escalated, Reminders)"
                               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    for (const MailSchedule::OpenAlarm &alarm : alarms) {
        if (!kept)
            break;
        const AlarmEvent &raised = alarm.raised;
        // The one prepared insert is reset and bound again for each alarm rather than prepared
        // anew.
        insert.reset();
        insert.bind(1, alarm.openedMs);
        insert.bindText(2, alarmKindText(raised.kind));
        insert.bindText(3, isoTimeWithOffset(raised.time));
        insert.bindText(4, raised.uid);
        insert.bindText(5, raised.name);
        insert.bindText(6, alarmQuantityText(raised.quantity));
        insert.bindText(7, alarmBoundText(raised.bound));
        bindOptional(insert, 8, raised.value);
        bindOptional(insert, 9, raised.limit);
        insert.bind(10, qint64(alarm.escalated));
        insert.bind(11, qint64(alarm.reminders));
        // The first failed row stops the loop, and the rollback leaves the old rows in place.
        kept = insert.run();
    }
    // True only when every row went in and COMMIT succeeded as well.
    return db.exec(kept ? "COMMIT" : "ROLLBACK") && kept;
}

QList<MailSchedule::OpenAlarm> keptOpenAlarms(const SqliteDb &db)
{
    QList<MailSchedule::OpenAlarm> alarms;
    if (!tableExists(db))
        return alarms;
    SqliteStatement rows(db, "SELECT OpenedMs, Kind, EventTime, RFIDUid, RFIDName, Quantity, Bound, Value,"
                             " LimitValue, Escalated, Reminders FROM MailOpenAlarm ORDER BY OpenedMs, rowid");
    while (rows.step() == SQLITE_ROW) {
        const std::optional<AlarmKind> kind = alarmKindFromText(columnText(rows, 1));
        const std::optional<AlarmQuantity> quantity = alarmQuantityFromText(columnText(rows, 5));
        const std::optional<AlarmBound> bound = alarmBoundFromText(columnText(rows, 6));
        // EventTime was written with isoTimeWithOffset and is read back with milliseconds allowed.
        const QDateTime time = QDateTime::fromString(columnText(rows, 2), Qt::ISODateWithMs);
        // A row is skipped for an unknown kind, quantity or bound, a kind that does not open an
        // alarm, or a time that cannot be read.
        if (!kind || !opensAlarm(*kind) || !quantity || !bound || !time.isValid())
            continue;
        MailSchedule::OpenAlarm alarm;
        alarm.openedMs = rows.integer(0);
        alarm.raised.kind = *kind;
        alarm.raised.time = time;
        alarm.raised.uid = columnText(rows, 3);
        alarm.raised.name = columnText(rows, 4);
        alarm.raised.quantity = *quantity;
        alarm.raised.bound = *bound;
        alarm.raised.value = optionalReal(rows, 7);
        alarm.raised.limit = optionalReal(rows, 8);
        // Escalated is stored as 0 or 1.
        alarm.escalated = rows.integer(9) != 0;
        alarm.reminders = int(rows.integer(10));
        alarms.append(alarm);
    }
    return alarms;
}

} // namespace plova
