#include "LogQueries.h"

#include "DataLog.h"
#include "SqliteConnection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>
#include <sqlite3.h>

namespace plova {

namespace {

constexpr auto kShortDate = "yyyy/MM/dd";

} // namespace

QList<TagListEntry> loadTagList(const QString &dataLogPath)
{
    QList<TagListEntry> tags;
    if (!QFileInfo(dataLogPath).isFile())
        return tags;
    SqliteConnection connection(dataLogPath, SqliteConnection::Mode::ReadOnly);
    {
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        // The latest row of each tag is the one with its highest DataNo.
        if (!query.exec(
                QStringLiteral("SELECT RFIDName, RFIDUid FROM RFIDIOData WHERE DataNo IN"
                               " (SELECT MAX(DataNo) FROM RFIDIOData WHERE RFIDUid IS NOT NULL GROUP BY RFIDUid)"
                               " ORDER BY RFIDUid")))
            return tags;
        while (query.next())
            tags.append({query.value(0).toString(), query.value(1).toString()});
    }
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

namespace {

// The range is read through the connection's own sqlite3 handle: Qt SQL would
// turn every value into a QVariant holding a fresh UTF-16 QString, which made
// a view of a million rows cost several times what SQLite itself needs.
QByteArrayView columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(statement, column)) : QByteArrayView();
}

} // namespace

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
    SqliteConnection connection(dataLogPath, SqliteConnection::Mode::ReadOnly);
    sqlite3 *db = connection.handle();
    sqlite3_stmt *statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, rangeStatement().toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return range;
    }
    bindRange(statement, rangeTexts(request));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        range.append(columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                     columnText(statement, 3), now);
    sqlite3_finalize(statement);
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
