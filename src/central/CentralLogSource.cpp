/*
 * Reads the viewer's data from the central database through a CentralSession shared with the
 * ranges it opens. Each read runs as one call through the session, and `run` leaves in m_problem
 * either the session's refusal, the server's last error or nothing. Tags and alarm events take one
 * query each. Ranges are built by CentralRange on the same session. Statistics read a read-only
 * snapshot through a cursor, kFetchRows rows at a time, and the transaction is rolled back
 * afterwards.
 */
#include "central/CentralLogSource.h"

#include "central/CentralRange.h"
#include "central/CentralRangeQuery.h"
#include "central/PgConnection.h"

namespace plova {

CentralLogSource::CentralLogSource(CentralSettings settings, CentralRunner runner, PgLimits limits)
    : m_identity(QStringLiteral("central database %1 on %2:%3, no chain")
                     .arg(settings.database, settings.host)
                     .arg(settings.port)),
      m_session(std::make_shared<CentralSession>(std::move(settings), limits, std::move(runner)))
{
}

CentralLogSource::~CentralLogSource() = default;

bool CentralLogSource::run(const QString &what, const std::function<bool(PgConnection &)> &call)
{
    // Set inside the call, so it can tell a call the session refused from one that failed on the
    // server.
    std::optional<QString> error;
    const bool ran = m_session->run([&](PgConnection &server) {
        if (!call(server))
            error = server.lastError();
    });
    // A refusal is checked first, because then `call` never ran; a success clears any earlier
    // problem.
    m_problem = !ran    ? refusal()
                : error ? QStringLiteral("Could not %1 from the central database: %2").arg(what, *error)
                        : QString();
    return m_problem.isEmpty();
}

QString CentralLogSource::refusal() const
{
    // A busy session is reported as such; otherwise the session's own problem says why it did not
    // run.
    return m_session->isBusy() ? QStringLiteral("The central database is still busy with the last request.")
                               : m_session->problem();
}

bool CentralLogSource::connect()
{
    // An empty call: running anything makes the session open its connection, or report why it
    // cannot.
    return run(QStringLiteral("connect"), [](PgConnection &) { return true; });
}

QList<TagListEntry> CentralLogSource::tags()
{
    QList<TagListEntry> tags;
    run(QStringLiteral("read the tags"), [&](PgConnection &server) {
        // Sorted bytewise by station, then tag, whatever the server's locale is.
        const auto rows = server.query(QStringLiteral("SELECT rfidname, rfiduid, station FROM centraltag"
                                                      " ORDER BY station COLLATE \"C\", rfiduid COLLATE \"C\""));
        // A failed query leaves the list empty and problem() set.
        for (const QStringList &row : rows.value_or(QList<QStringList>()))
            tags.append({row[0], row[1], row[2]});
        return rows.has_value();
    });
    return tags;
}

std::unique_ptr<RangeRows> CentralLogSource::openRange(const RangeRequest &request, int chartColumns)
{
    std::unique_ptr<RangeRows> range;
    m_problem.clear();
    const bool ran = m_session->run([&](PgConnection &server) {
        range = CentralRange::open(m_session, server, request, chartColumns, &m_problem);
    });
    if (!ran)
        m_problem = refusal();
    return range;
}

QList<AlarmEvent> CentralLogSource::alarmEvents(const AlarmQuery &query)
{
    QList<AlarmEvent> events;
    // $1 and $2 are the bounds in epoch milliseconds, both inclusive.
    QStringList params{QString::number(query.from.toMSecsSinceEpoch()), QString::number(query.to.toMSecsSinceEpoch())};
    QString statement = QStringLiteral("SELECT ") + alarmEventColumns()
                        + QStringLiteral(", station FROM alarmevent WHERE eventms >= $1 AND eventms <= $2");
    if (!query.uid.isEmpty()) {
        params << query.uid;
        // The parameter number is the list's size after appending: a tag alone is $3, and with a
        // station as well the station is $4.
        statement += QStringLiteral(" AND rfiduid = $%1").arg(params.size());
    }
    if (!query.station.isEmpty()) {
        params << query.station;
        statement += QStringLiteral(" AND station = $%1").arg(params.size());
    }
    // Events of the same moment keep each station's own order.
    statement += QStringLiteral(" ORDER BY eventms DESC, station COLLATE \"C\", logid, eventno DESC");
    run(QStringLiteral("read the alarm events"), [&](PgConnection &server) {
        const auto rows = server.query(statement, params);
        for (const QStringList &row : rows.value_or(QList<QStringList>())) {
            AlarmEvent event = alarmEventFromColumns(row);
            // The station is the column added after alarmEventColumns(), so it is always the last
            // one.
            event.station = row.value(row.size() - 1);
            events.append(event);
        }
        return rows.has_value();
    });
    return events;
}

StatisticsResult CentralLogSource::computeStatistics(const RangeRequest &request, const LimitPeriods &limits,
                                                     const CountingRules &rules, RangeStatistics &statistics,
                                                     int chartColumns, const std::function<bool(qint64 rows)> &progress)
{
    RangeStatisticsBuilder builder(statistics, request, limits, rules, chartColumns);
    // An end before the start reads nothing and returns Done without calling finish().
    if (request.startDate > request.endDate)
        return StatisticsResult::Done;
    const StatisticsResult result = readStatistics(request, builder, progress);
    // The rollback ends the transaction and its cursor however reading ended. The reading's
    // problem, not the rollback's, stays in problem().
    const QString problem = m_problem;
    m_session->run([](PgConnection &server) { server.rollback(); });
    m_problem = problem;
    // A failed or cancelled read leaves the builder unfinished.
    if (result == StatisticsResult::Done)
        builder.finish();
    return result;
}

StatisticsResult CentralLogSource::readStatistics(const RangeRequest &request, RangeStatisticsBuilder &builder,
                                                  const std::function<bool(qint64 rows)> &progress)
{
    // Every row once, in time order, a batch at a time: the server keeps
    // its place in a cursor for the length of one transaction. Each batch
    // is read through the session and added here, where `progress` runs.
    const CentralRangeQuery query(request.station, rangeTexts(request));
    const QString what = QStringLiteral("read the report's rows");
    if (!run(what, [&](PgConnection &server) {
            // Repeatable read keeps every FETCH on one snapshot. Because the caller always rolls
            // back, the fixed cursor name is free again on the next call.
            return server.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
                   && server.exec(QStringLiteral("DECLARE plova_report NO SCROLL CURSOR FOR ")
                                      + CentralRangeQuery::rowsStatement(CentralRangeQuery::timeOrder()),
                                  query.params());
        }))
        return StatisticsResult::Failed;
    const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM plova_report").arg(kFetchRows);
    for (;;) {
        std::optional<QList<QStringList>> rows;
        if (!run(what, [&](PgConnection &server) {
                rows = server.query(fetch);
                return rows.has_value();
            }))
            return StatisticsResult::Failed;
        for (const QStringList &row : *rows)
            builder.add(row[0].toUtf8(), row[1].toUtf8(), row[2].toUtf8(), row[3].toUtf8());
        // A short batch means the cursor is used up. With 25000 rows: 10000, 10000, then 5000, so
        // Done. With exactly 20000, a third fetch returns 0 rows, which also ends it.
        if (rows->size() < kFetchRows)
            return StatisticsResult::Done;
        // Progress runs only after full batches, with the number of rows added so far; false
        // cancels.
        if (progress && !progress(builder.rows()))
            return StatisticsResult::Cancelled;
    }
}

} // namespace plova
