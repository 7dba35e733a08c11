#pragma once

#include "datalog/LogRange.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

struct sqlite3_stmt;

namespace plova {

// A tag that has rows in the data log, named after its latest row; in the
// central database a tag of one station (the same UID may be read at two).
struct TagListEntry
{
    QString name;
    QString uid;
    QString station = {}; // empty in this station's own data log
    bool operator==(const TagListEntry &) const = default;
};

// What the viewer asks for: one tag, from the start minute of the start day
// to the end of the end minute of the end day. The times are the edit texts
// ("hh:mm"), taken as they are.
struct RangeRequest
{
    QString uid;
    QDate startDate;
    QDate endDate;
    QString startTime;
    QString endTime;
    QString station = {}; // the tag's station in the central database
};

// The request as the texts bound to the range statement's parameters.
struct RangeTexts
{
    QByteArray uid, startDate, endDate, startTime, endTime;
};
RangeTexts rangeTexts(const RangeRequest &request);
// Binds the parameters of rangeStatement() (or of a statement using the same
// names) to the request's texts.
void bindRange(sqlite3_stmt *statement, const RangeTexts &texts);

// Every tag of the data log once, in ascending UID order. Empty when the file
// or its table is missing.
QList<TagListEntry> loadTagList(const QString &dataLogPath);

// The WHERE condition of the range, with the parameters named below.
const QString &rangeCondition();
// The statement QueryRange runs, with its named parameters :uid, :dateFrom,
// :dateTo, :date11, :date12, :date21, :date22, :timeFrom and :timeTo.
const QString &rangeStatement();

// The rows of the request in time order. Empty when the start date is after
// the end date or when the query cannot run. Reads over a read-only
// connection that is closed again before it returns.
LogRange queryRange(const QString &dataLogPath, const RangeRequest &request);

// The texts the viewer builds from a range (dates as "yyyy/MM/dd").
QString rangeCaption(const QString &name, const RangeRequest &request);
QString chartTitle(const QString &rangeText, double minimum, double maximum);

// The value axis around the extremes: the minimum cut toward zero less one,
// the maximum rounded half up and cut toward zero plus one.
std::pair<int, int> valueAxisRange(double minimum, double maximum);

} // namespace plova
