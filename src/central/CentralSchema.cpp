#include "central/CentralSchema.h"

#include "central/CentralSummary.h"
#include "central/PgConnection.h"

#include <QTimeZone>

#include <algorithm>

namespace plova {

namespace {

// Stations starting together create the schema once.
const QString kSchemaLock = QStringLiteral("SELECT pg_advisory_xact_lock(5314101)");

const char *const kCreateVersion1[] = {
    "CREATE TABLE rfidiodata ("
    " station text NOT NULL, logid text NOT NULL, datano bigint NOT NULL,"
    " rfidname text, rfiduid text, iodate text, iotime text,"
    " no1 text, no2 text, no3 text, no4 text, iostatus smallint,"
    " ioday date NOT NULL,"
    " PRIMARY KEY (station, logid, datano, ioday)"
    ") PARTITION BY RANGE (ioday)",
    "CREATE INDEX rfidiodata_uid_time ON rfidiodata (rfiduid, iodate, iotime)",
    "CREATE TABLE rfidiodata_undated PARTITION OF rfidiodata FOR VALUES FROM (MINVALUE) TO ('1000-01-01')",
    "CREATE TABLE alarmevent ("
    " station text NOT NULL, logid text NOT NULL, eventno bigint NOT NULL,"
    " eventtime text, eventms bigint, rfiduid text, rfidname text, kind text, quantity text, bound text,"
    " value double precision, limitvalue double precision, operator text, detail text,"
    " eventday date NOT NULL,"
    " PRIMARY KEY (station, logid, eventno, eventday)"
    ") PARTITION BY RANGE (eventday)",
    "CREATE INDEX alarmevent_uid_time ON alarmevent (rfiduid, eventms)",
    "CREATE TABLE alarmevent_undated PARTITION OF alarmevent FOR VALUES FROM (MINVALUE) TO ('1000-01-01')",
    // The viewer's tag list without a scan of every reading.
    "CREATE TABLE centraltag ("
    " station text NOT NULL, rfiduid text NOT NULL, rfidname text, lastday date,"
    " PRIMARY KEY (station, rfiduid))",
    "INSERT INTO plova_schema (version) VALUES (1)",
};

// Version 2: the operator's comment on an acknowledgement, and the audit
// trail of the changes made at each station.
const char *const kMigrateToVersion2[] = {
    "ALTER TABLE alarmevent ADD COLUMN comment text",
    "CREATE TABLE audittrail ("
    " station text NOT NULL, logid text NOT NULL, entryno bigint NOT NULL,"
    " entrytime text, entryms bigint, login text, program text, what text, subject text,"
    " oldvalue text, newvalue text,"
    " entryday date NOT NULL,"
    " PRIMARY KEY (station, logid, entryno, entryday)"
    ") PARTITION BY RANGE (entryday)",
    "CREATE INDEX audittrail_time ON audittrail (entryms)",
    "CREATE TABLE audittrail_undated PARTITION OF audittrail FOR VALUES FROM (MINVALUE) TO ('1000-01-01')",
    "INSERT INTO plova_schema (version) VALUES (2)",
};

// A reading's text as the number the viewer reads from it, null when it is
// none: blanks around it and one leading plus sign allowed, and only what a
// double holds (the viewer takes a number beyond it for no number).
QString numberOf(const char *column)
{
    return QStringLiteral(
               "CASE WHEN btrim(%1, E' \\t\\r\\n') ~ '^\\+?-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?0*[0-9]{1,3})?$'"
               " THEN (SELECT CASE WHEN n = 0 OR abs(n) BETWEEN 2.4703282292062328e-324 AND 1.7976931348623157e308"
               " THEN n::double precision END"
               " FROM (SELECT regexp_replace(btrim(%1, E' \\t\\r\\n'), '^\\+', '')::numeric AS n) v) END")
        .arg(QLatin1String(column));
}

// The time of a reading whose IODate starts with a date and whose IOTime is
// "hh:mm" or "hh:mm:ss", in the zone $1; null for any other texts.
const QString kTimestampOfTexts = QStringLiteral(
    "CASE WHEN iodate ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}([ T]|$)'"
    " AND iotime ~ '^([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?$' THEN"
    " (SELECT CASE WHEN y >= 1 AND m BETWEEN 1 AND 12 AND d BETWEEN 1 AND CASE WHEN m = 2 THEN"
    " CASE WHEN (y % 4 = 0 AND y % 100 <> 0) OR y % 400 = 0 THEN 29 ELSE 28 END"
    " WHEN m IN (4, 6, 9, 11) THEN 30 ELSE 31 END"
    " THEN (left(iodate, 10) || ' ' || iotime)::timestamp AT TIME ZONE $1::text END"
    " FROM (SELECT substr(iodate, 1, 4)::int AS y, substr(iodate, 6, 2)::int AS m, substr(iodate, 9, 2)::int AS d) p)"
    " END");

// Version 3: typed columns beside the readings' texts, an index that reads a
// tag's range in the order its texts compare, summaries per hour and day,
// and each station's last contact. The texts stay and still decide.
// The typed columns, filled for the readings there already: their times in
// the zone $1.
const QString kAddTypedColumns =
    QStringLiteral("ALTER TABLE rfidiodata ADD COLUMN iotimestamp timestamptz,"
                   " ADD COLUMN no1value double precision, ADD COLUMN no2value double precision");
QString fillTypedColumns()
{
    return QStringLiteral("UPDATE rfidiodata SET iotimestamp = %1, no1value = %2, no2value = %3")
        .arg(kTimestampOfTexts, numberOf("no1"), numberOf("no2"));
}

// The columns both summaries have after their key.
const QString kSummaryColumns = QStringLiteral(
    " readings bigint NOT NULL, firstrow text COLLATE \"C\" NOT NULL, lastrow text COLLATE \"C\" NOT NULL,"
    " no1min double precision NOT NULL, no1max double precision NOT NULL, no1sum double precision NOT NULL,"
    " no2min double precision NOT NULL, no2max double precision NOT NULL, no2sum double precision NOT NULL,");

// Then an index that reads a tag's range in the order its texts compare (the
// viewer's time order),
// the summaries per hour and day made from the readings there, and each
// station's last contact.
QStringList migrateToVersion3()
{
    return {
        QStringLiteral("DROP INDEX rfidiodata_uid_time"),
        QStringLiteral(
            "CREATE INDEX rfidiodata_range ON rfidiodata (station, rfiduid, iodate COLLATE \"C\" NULLS FIRST,"
            " iotime COLLATE \"C\" NULLS FIRST)"),
        QStringLiteral("CREATE TABLE rfidiohour (station text NOT NULL, rfiduid text NOT NULL,"
                       " iodate text COLLATE \"C\" NOT NULL, timed boolean NOT NULL, slot text COLLATE \"C\" NOT NULL,")
            + kSummaryColumns + QStringLiteral(" PRIMARY KEY (station, rfiduid, iodate, timed, slot))"),
        QStringLiteral("CREATE TABLE rfidioday (station text NOT NULL, rfiduid text NOT NULL,"
                       " iodate text COLLATE \"C\" NOT NULL, timed boolean NOT NULL,")
            + kSummaryColumns + QStringLiteral(" PRIMARY KEY (station, rfiduid, iodate, timed))"),
        CentralSummary::addStatement(QStringLiteral("SELECT * FROM rfidiodata")),
        QStringLiteral("CREATE TABLE centralstation (station text PRIMARY KEY, lastcontact timestamptz NOT NULL,"
                       " lagseconds double precision NOT NULL)"),
        QStringLiteral("INSERT INTO plova_schema (version) VALUES (3)"),
    };
}

// Each table a station uses, with every right it needs on it.
const QString kNeededRights =
    QStringLiteral("(VALUES (1, 'plova_schema', 'SELECT'), (2, 'rfidiodata', 'SELECT'), (3, 'rfidiodata', 'INSERT'),"
                   " (4, 'alarmevent', 'SELECT'), (5, 'alarmevent', 'INSERT'), (6, 'centraltag', 'SELECT'),"
                   " (7, 'centraltag', 'INSERT'), (8, 'centraltag', 'UPDATE'), (9, 'audittrail', 'SELECT'),"
                   " (10, 'audittrail', 'INSERT'), (11, 'rfidiohour', 'SELECT'), (12, 'rfidiohour', 'INSERT'),"
                   " (13, 'rfidiohour', 'UPDATE'), (14, 'rfidioday', 'SELECT'), (15, 'rfidioday', 'INSERT'),"
                   " (16, 'rfidioday', 'UPDATE'), (17, 'centralstation', 'SELECT'), (18, 'centralstation', 'INSERT'),"
                   " (19, 'centralstation', 'UPDATE')) AS needed (n, tablename, privilege)");

} // namespace

const QDate CentralSchema::kUndated(1, 1, 1);

CentralSchema::CentralSchema(PgConnection &connection)
    : m_connection(connection)
{
}

QString CentralSchema::ensure()
{
    const auto failed = [this](const QString &what) {
        const QString reason = isMissingRights(m_connection.lastSqlState())
                                   ? QStringLiteral("Missing rights to %1: %2").arg(what, m_connection.lastError())
                                   : QStringLiteral("Cannot %1: %2").arg(what, m_connection.lastError());
        m_connection.rollback();
        return reason;
    };
    if (!m_connection.exec(QStringLiteral("BEGIN")) || !m_connection.exec(kSchemaLock))
        return failed(QStringLiteral("create the schema version table"));
    const std::optional<bool> made = exists(QStringLiteral("plova_schema"));
    if (!made || (!*made && !m_connection.exec(QStringLiteral("CREATE TABLE plova_schema (version integer NOT NULL)"))))
        return failed(QStringLiteral("create the schema version table"));
    const auto versions = m_connection.query(QStringLiteral("SELECT max(version) FROM plova_schema"));
    if (!versions)
        return failed(QStringLiteral("read the schema version"));
    const int version = versions->value(0).value(0).toInt();
    if (version > kVersion) {
        m_connection.rollback();
        return QStringLiteral("The central database has a newer layout (version %1) than this program knows (%2).")
            .arg(version)
            .arg(kVersion);
    }
    if (version < 1)
        for (const char *statement : kCreateVersion1)
            if (!m_connection.exec(QString::fromLatin1(statement)))
                return failed(QStringLiteral("create the central tables"));
    if (version < 2)
        for (const char *statement : kMigrateToVersion2)
            if (!m_connection.exec(QString::fromLatin1(statement)))
                return failed(QStringLiteral("bring the central tables to version 2"));
    if (version < 3 && !migrateToVersion3InPlace())
        return failed(QStringLiteral("bring the central tables to version 3"));
    if (!m_connection.exec(QStringLiteral("COMMIT")))
        return failed(QStringLiteral("create the central tables"));
    return QString();
}

bool CentralSchema::migrateToVersion3InPlace()
{
    // Old readings' times are taken in this station's zone, the one its
    // forwarder gives new readings; the server's own stands in for a zone it
    // does not know.
    const auto zone = m_connection.query(
        QStringLiteral("SELECT coalesce((SELECT name FROM pg_timezone_names WHERE name = $1 LIMIT 1),"
                       " current_setting('TimeZone'))"),
        {QString::fromUtf8(QTimeZone::systemTimeZoneId())});
    if (!zone || zone->isEmpty() || !m_connection.exec(kAddTypedColumns)
        || !m_connection.exec(fillTypedColumns(), zone->first()))
        return false;
    const QStringList statements = migrateToVersion3();
    return std::all_of(statements.begin(), statements.end(),
                       [this](const QString &statement) { return m_connection.exec(statement); });
}

QString CentralSchema::readiness(const QString &user)
{
    const auto cannotAsk = [this] {
        return QStringLiteral("Cannot check the central tables: ") + m_connection.lastError();
    };
    const auto missing = m_connection.query(QStringLiteral("SELECT tablename FROM ") + kNeededRights
                                            + QStringLiteral(" GROUP BY tablename HAVING to_regclass(tablename) IS NULL"
                                                             " ORDER BY min(n)"));
    if (!missing)
        return cannotAsk();
    if (!missing->isEmpty()) {
        QStringList names;
        for (const QStringList &row : *missing)
            names << row.value(0);
        const auto mayCreate = m_connection.query(
            QStringLiteral("SELECT coalesce(has_schema_privilege(current_schema(), 'CREATE'), false)"));
        if (!mayCreate)
            return cannotAsk();
        const QString what =
            QStringLiteral("The central tables are missing (%1); ").arg(names.join(QStringLiteral(", ")));
        return mayCreate->value(0).value(0) == QLatin1String("t")
                   ? what
                         + QStringLiteral("user %1 may create them, so forwarding makes them when it first connects.")
                               .arg(user)
                   : what
                         + QStringLiteral("user %1 may not create them: the database's owner must create them.")
                               .arg(user);
    }
    const auto versions = m_connection.query(QStringLiteral("SELECT max(version) FROM plova_schema"));
    if (!versions)
        return cannotAsk();
    if (versions->value(0).value(0).toInt() > kVersion)
        return QStringLiteral("The central database has a newer layout (version %1) than this program knows (%2).")
            .arg(versions->value(0).value(0).toInt())
            .arg(kVersion);
    const auto refused =
        m_connection.query(QStringLiteral("SELECT privilege || ' on ' || tablename FROM ") + kNeededRights
                           + QStringLiteral(" WHERE NOT has_table_privilege(tablename, privilege)"
                                            " ORDER BY n"));
    if (!refused)
        return cannotAsk();
    if (refused->isEmpty())
        return QString();
    QStringList rights;
    for (const QStringList &row : *refused)
        rights << row.value(0);
    return QStringLiteral("Missing rights: user %1 lacks %2.").arg(user, rights.join(QStringLiteral(", ")));
}

bool CentralSchema::ensureMonths(const QString &table, const QSet<QDate> &days)
{
    QSet<QDate> months;
    for (const QDate &day : days)
        if (day != kUndated)
            months.insert(QDate(day.year(), day.month(), 1));
    const QDate today = QDate::currentDate();
    months.insert(QDate(today.year(), today.month(), 1).addMonths(1));
    for (const QDate &month : months)
        if (!ensureMonth(table, month))
            return false;
    return true;
}

bool CentralSchema::ensureMonth(const QString &table, const QDate &month)
{
    // Table names come from the program's own constants and the month's
    // numbers, never from a reading.
    const QString partition =
        QStringLiteral("%1_y%2m%3").arg(table).arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
    if (m_known.contains(partition))
        return true;
    const std::optional<bool> made = exists(partition);
    if (!made)
        return false;
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 PARTITION OF %2 FOR VALUES FROM ('%3') "
                       "TO ('%4')")
            .arg(partition, table, month.toString(Qt::ISODate), month.addMonths(1).toString(Qt::ISODate));
    // Another station may create the same partition at the same moment.
    if (!*made && !m_connection.exec(statement) && !m_connection.exec(statement))
        return false;
    m_known.insert(partition);
    return true;
}

std::optional<bool> CentralSchema::exists(const QString &table)
{
    // Asked first because a station allowed only to add rows may not run
    // CREATE, not even CREATE TABLE IF NOT EXISTS of a table that is there.
    const auto found = m_connection.query(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {table});
    if (!found)
        return std::nullopt;
    return found->value(0).value(0) == QLatin1String("t");
}

QDate CentralSchema::partitionDay(const QString &ioDate)
{
    const QDate day = QDate::fromString(ioDate.left(10), Qt::ISODate);
    return day.isValid() && day.year() >= 1000 ? day : kUndated;
}

} // namespace plova
