#include "datalog/LogQueries.h"

#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>
#include <sqlite3.h>

namespace plova {

namespace {

constexpr auto kShortDate = "yyyy/MM/dd";

} // namespace

namespace {

// Rows read from the end of the log for the tags' latest names before each
// tag still missing is looked up on its own.
constexpr int kRecentRows = 100000;

// One UID as stored, so that it is searched for and ordered as SQLite does.
struct StoredUid
{
    sqlite3_value *value;
    QString name;
    bool named = false;
};

QByteArrayView valueText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QByteArrayView(text, sqlite3_value_bytes(value)) : QByteArrayView();
}

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    return sqlite3_value_type(a) == sqlite3_value_type(b) && valueText(a) == valueText(b);
}

QString columnString(const SqliteStatement &statement, int column) { return QString::fromUtf8(statement.text(column)); }

} // namespace

QList<TagListEntry> loadTagList(const QString &dataLogPath)
{
    QList<TagListEntry> tags;
    if (!QFileInfo(dataLogPath).isFile())
        return tags;
    SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    // Each UID once, in order: one search of the index per tag rather than a
    // walk over every row, which takes seconds on a log of years.
    std::vector<StoredUid> uids;
    SqliteStatement first(db, "SELECT min(RFIDUid) FROM RFIDIOData");
    SqliteStatement next(db, "SELECT min(RFIDUid) FROM RFIDIOData WHERE RFIDUid > ?1");
    if (!first.isValid() || !next.isValid() || !db.exec("BEGIN"))
        return tags;
    for (SqliteStatement *step = &first; step->step() == SQLITE_ROW && step->type(0) != SQLITE_NULL; step = &next) {
        uids.push_back({sqlite3_value_dup(sqlite3_column_value(step->get(), 0)), {}});
        next.reset();
        sqlite3_bind_value(next.get(), 1, uids.back().value);
    }
    next.reset();

    // Each tag is named after its latest row, the one with its highest
    // DataNo: the latest rows name the tags heard lately, and a tag not among
    // them is looked up by its own rows.
    size_t unnamed = uids.size();
    SqliteStatement recent(db, "SELECT RFIDUid, RFIDName FROM RFIDIOData ORDER BY DataNo DESC LIMIT ?1");
    recent.bind(1, qint64(kRecentRows));
    while (unnamed > 0 && recent.step() == SQLITE_ROW) {
        sqlite3_value *uid = sqlite3_column_value(recent.get(), 0);
        for (StoredUid &stored : uids)
            if (!stored.named && sameValue(stored.value, uid)) {
                stored.name = columnString(recent, 1);
                stored.named = true;
                --unnamed;
            }
    }
    SqliteStatement latest(db, "SELECT RFIDName FROM RFIDIOData WHERE DataNo ="
                               " (SELECT max(DataNo) FROM RFIDIOData WHERE RFIDUid = ?1)");
    for (StoredUid &stored : uids) {
        if (!stored.named) {
            sqlite3_bind_value(latest.get(), 1, stored.value);
            if (latest.step() == SQLITE_ROW)
                stored.name = columnString(latest, 0);
            latest.reset();
        }
        tags.append({stored.name, QString::fromUtf8(valueText(stored.value))});
        sqlite3_value_free(stored.value);
    }
    db.exec("COMMIT");
    return tags;
}

const QString &rangeCondition()
{
    // The first date condition only narrows the index range; the two after
    // it decide which rows of the first and last day belong to the range.
    static const QString condition =
        QStringLiteral("RFIDUid = :uid"
                       " AND IODate >= :dateFrom AND IODate <= :dateTo"
                       " AND ((IODate > :date11) OR (IODate = :date12 AND IOTime >= :timeFrom))"
                       " AND ((IODate < :date21) OR (IODate = :date22 AND IOTime <= :timeTo))");
    return condition;
}

const QString &rangeStatement()
{
    static const QString statement = QStringLiteral("SELECT IODate, IOTime, No1, No2 FROM RFIDIOData WHERE ")
                                     + rangeCondition() + QStringLiteral(" ORDER BY IODate, IOTime");
    return statement;
}

RangeTexts rangeTexts(const RangeRequest &request)
{
    return {request.uid.toUtf8(), request.startDate.toString(Qt::ISODate).toUtf8(),
            request.endDate.toString(Qt::ISODate).toUtf8(),
            (request.startTime.trimmed() + QStringLiteral(":00")).toUtf8(),
            (request.endTime.trimmed() + QStringLiteral(":59")).toUtf8()};
}

void bindRange(sqlite3_stmt *statement, const RangeTexts &texts)
{
    const auto bind = [&](const char *name, const QByteArray &value) {
        sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, name), value.constData(),
                          int(value.size()), SQLITE_TRANSIENT);
    };
    bind(":uid", texts.uid);
    for (const char *name : {":dateFrom", ":date11", ":date12"})
        bind(name, texts.startDate);
    for (const char *name : {":dateTo", ":date21", ":date22"})
        bind(name, texts.endDate);
    bind(":timeFrom", texts.startTime);
    bind(":timeTo", texts.endTime);
}

LogRange queryRange(const QString &dataLogPath, const RangeRequest &request)
{
    LogRange range;
    if (request.startDate > request.endDate || !QFileInfo(dataLogPath).isFile())
        return range;
    const SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    SqliteStatement statement(db, rangeStatement());
    if (!statement.isValid())
        return range;
    bindRange(statement.get(), rangeTexts(request));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int step = SQLITE_ROW;
    while ((step = statement.step()) == SQLITE_ROW)
        range.append(statement.text(0), statement.text(1), statement.text(2), statement.text(3), now);
    // A read that broke off shows nothing rather than a part of the range.
    return step == SQLITE_DONE ? range : LogRange();
}

QString rangeCaption(const QString &name, const RangeRequest &request)
{
    return name + QLatin1Char(' ') + request.startDate.toString(QLatin1String(kShortDate)) + QLatin1Char(' ')
           + request.startTime + QStringLiteral(" ~ ") + request.endDate.toString(QLatin1String(kShortDate))
           + QLatin1Char(' ') + request.endTime;
}

QString chartTitle(const QString &rangeText, double minimum, double maximum)
{
    return rangeText + QStringLiteral("  Min : [") + DataLog::numberText(minimum) + QStringLiteral("]  Max : [")
           + DataLog::numberText(maximum) + QLatin1Char(']');
}

std::pair<int, int> valueAxisRange(double minimum, double maximum)
{
    return {int(std::trunc(minimum)) - 1, int(std::trunc(maximum + 0.5)) + 1};
}

} // namespace plova
