#pragma once

#include "datalog/LogQueries.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <optional>

namespace plova {

class CentralSession;

// A station's tag over a range as the site's chart page and its CSV link ask
// for it: "station", "uid", "from" and "to" ("yyyy-MM-ddTHH:mm", local
// time); nothing when a field is missing or not a time, or the range ends
// before it starts.
std::optional<RangeRequest> rangeRequestFrom(const QUrlQuery &query);

// The chart of the range as the central range code reads it for
// `chartColumns` pixel columns (rows or server-side buckets), with the tag's
// limits in force over it: {rows, when[], temperature[], humidity[],
// limits[]}. Nothing, with *problem, when the server cannot answer.
std::optional<QJsonObject> readTagChart(const std::shared_ptr<CentralSession> &session, const RangeRequest &request,
                                        int chartColumns, QString *problem);

// The range's rows as the data log viewer exports them as CSV.
std::optional<QByteArray> readTagCsv(const std::shared_ptr<CentralSession> &session, const RangeRequest &request,
                                     QString *problem);

} // namespace plova
