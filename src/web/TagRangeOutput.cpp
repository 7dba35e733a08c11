/*
 * Turns a range query from the site into the tag's chart as JSON or its rows as CSV, read from the
 * central database through the visitor's session. rangeRequestFrom() checks the query first.
 * readTagChart() and readTagCsv() then go through openRange(), which opens the range and runs one
 * more read on the same connection within a single session call. The chart adds the tag's limit
 * periods clipped to the range, and the CSV looks up the tag's name for the export.
 */
#include "web/TagRangeOutput.h"

#include "central/CentralRange.h"
#include "central/CentralSession.h"
#include "central/PgConnection.h"
#include "export/RangeCsvExport.h"
#include "web/WebQueries.h"

#include <QBuffer>
#include <QJsonArray>
#include <cmath>

namespace plova {

namespace {

// The CSV needs no chart: the coarsest one the range code reads.
constexpr int kCsvChartColumns = 1;

// A reading that is no number (a gap) is a break in the line.
QJsonArray valuesJson(const std::vector<double> &values)
{
    QJsonArray array;
    for (double value : values)
        array.append(std::isfinite(value) ? QJsonValue(value) : QJsonValue());
    return array;
}

QJsonValue limitValue(const std::optional<double> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

// The periods that reach into [fromMs, toMs], the first cut to start there.
QJsonArray limitsOver(const LimitPeriods &periods, double fromMs, double toMs)
{
    QJsonArray array;
    for (size_t i = 0; i < periods.size(); ++i) {
        const double start = double(periods[i].fromMs);
        // Periods are taken as oldest first: each lasts until the next one starts, and the last
        // lasts until the end of the range. For periods starting at 0 and 100 over [50, 200], the
        // first gives {50, 100} and the second gives {100, 200}.
        const double end = i + 1 < periods.size() ? double(periods[i + 1].fromMs) : toMs;
        // A period wholly before or after the range is left out; the rest are clipped to it below.
        if (end < fromMs || start > toMs)
            continue;
        array.append(QJsonObject{{QStringLiteral("from"), std::max(start, fromMs)},
                                 {QStringLiteral("to"), std::min(end, toMs)},
                                 {QStringLiteral("temperatureLow"), limitValue(periods[i].temperature.low)},
                                 {QStringLiteral("temperatureHigh"), limitValue(periods[i].temperature.high)},
                                 {QStringLiteral("humidityLow"), limitValue(periods[i].humidity.low)},
                                 {QStringLiteral("humidityHigh"), limitValue(periods[i].humidity.high)}});
    }
    return array;
}

// Opens the range inside one call of the session; `alsoRun` gets the
// connection in the same call.
std::unique_ptr<RangeRows> openRange(const std::shared_ptr<CentralSession> &session, const RangeRequest &request,
                                     int chartColumns, QString *problem,
                                     const std::function<bool(PgConnection &)> &alsoRun)
{
    std::unique_ptr<RangeRows> range;
    // If CentralRange::open fails, it sets *problem itself. If the extra read fails, the
    // connection's lastError replaces it and the range is dropped, so a returned range always
    // comes with a successful alsoRun.
    const bool ran = session->run([&](PgConnection &server) {
        range = CentralRange::open(session, server, request, chartColumns, problem);
        if (range && !alsoRun(server)) {
            *problem = server.lastError();
            range.reset();
        }
    });
    // When the session could not make the call at all, its own problem is the reason.
    if (!ran)
        *problem = session->problem();
    return range;
}

} // namespace

std::optional<RangeRequest> rangeRequestFrom(const QUrlQuery &query)
{
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm");
    const QDateTime from =
        QDateTime::fromString(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), format);
    const QDateTime to = QDateTime::fromString(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), format);
    RangeRequest request;
    request.station = query.queryItemValue(QStringLiteral("station"), QUrl::FullyDecoded);
    request.uid = query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
    // Equal from and to pass, giving a range of one minute.
    if (!from.isValid() || !to.isValid() || to < from || request.station.isEmpty() || request.uid.isEmpty())
        return std::nullopt;
    request.startDate = from.date();
    // Times are kept as "HH:mm" text, with the date held separately.
    request.startTime = from.toString(QStringLiteral("HH:mm"));
    request.endDate = to.date();
    request.endTime = to.toString(QStringLiteral("HH:mm"));
    return request;
}

std::optional<QJsonObject> readTagChart(const std::shared_ptr<CentralSession> &session, const RangeRequest &request,
                                        int chartColumns, QString *problem)
{
    std::optional<LimitPeriods> periods;
    const std::unique_ptr<RangeRows> range =
        openRange(session, request, chartColumns, problem, [&](PgConnection &server) {
            periods = readLimitPeriods(server, request.station, request.uid);
            // Returning false on a failed limit read makes openRange drop the range, so periods
            // holds a value whenever range is set below.
            return periods.has_value();
        });
    if (!range)
        return std::nullopt;
    const RangeChart &chart = range->chart();
    const double fromMs =
        QDateTime(request.startDate, QTime::fromString(request.startTime, QStringLiteral("HH:mm"))).toMSecsSinceEpoch();
    const double toMs =
        QDateTime(request.endDate, QTime::fromString(request.endTime, QStringLiteral("HH:mm")).addSecs(59))
            .toMSecsSinceEpoch();
    QJsonArray when;
    for (double ms : chart.when)
        when.append(ms);
    return QJsonObject{{QStringLiteral("rows"), double(range->rowCount())},
                       {QStringLiteral("from"), fromMs},
                       {QStringLiteral("to"), toMs},
                       {QStringLiteral("when"), when},
                       {QStringLiteral("temperature"), valuesJson(chart.temperatures)},
                       {QStringLiteral("humidity"), valuesJson(chart.humidities)},
                       {QStringLiteral("limits"), limitsOver(*periods, fromMs, toMs)}};
}

std::optional<QByteArray> readTagCsv(const std::shared_ptr<CentralSession> &session, const RangeRequest &request,
                                     QString *problem)
{
    // The name falls back to the UID when centraltag has no row for the tag; only a failed query
    // fails the export.
    QString name = request.uid;
    const std::unique_ptr<RangeRows> range =
        openRange(session, request, kCsvChartColumns, problem, [&](PgConnection &server) {
            const auto names =
                server.query(QStringLiteral("SELECT rfidname FROM centraltag WHERE station = $1 AND rfiduid = $2"),
                             {request.station, request.uid});
            if (names && !names->isEmpty())
                name = names->first().value(0);
            return names.has_value();
        });
    if (!range)
        return std::nullopt;
    // The whole CSV is built in memory and returned at once.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Any result other than Written discards the partial output.
    if (writeRangeCsv(*range, name, request.uid, out) != ExportResult::Written) {
        *problem = QStringLiteral("The rows changed or could not be read while they were written.");
        return std::nullopt;
    }
    return out.data();
}

} // namespace plova
