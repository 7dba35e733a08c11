#include "CentralLogSource.h"

#include "CentralRange.h"
#include "CentralRangeQuery.h"
#include "PgConnection.h"

namespace plova {

CentralLogSource::CentralLogSource(CentralSettings settings)
    : m_settings(std::move(settings))
{
}

CentralLogSource::~CentralLogSource() = default;

bool CentralLogSource::connect()
{
    m_problem.clear();
    if (m_server && !m_server->isBroken())
        return true;
    m_server.reset();
    QString failure;
    std::unique_ptr<PgConnection> server = PgConnection::open(m_settings, &failure, kConnectTimeoutSeconds);
    if (!server) {
        m_problem = QStringLiteral("The central database cannot be read: ") + failure;
        return false;
    }
    m_server = std::move(server);
    return true;
}

QString CentralLogSource::failed(const QString &what)
{
    m_problem = QStringLiteral("Could not %1 from the central database: %2").arg(what, m_server->lastError());
    return m_problem;
}

QList<TagListEntry> CentralLogSource::tags()
{
    QList<TagListEntry> tags;
    if (!connect())
        return tags;
    const auto rows = m_server->query(QStringLiteral("SELECT rfidname, rfiduid, station FROM centraltag"
                                                     " ORDER BY station COLLATE \"C\", rfiduid COLLATE \"C\""));
    if (!rows) {
        failed(QStringLiteral("read the tags"));
        return tags;
    }
    for (const QStringList &row : *rows)
        tags.append({row[0], row[1], row[2]});
    return tags;
}

std::unique_ptr<RangeRows> CentralLogSource::openRange(const RangeRequest &request, int chartColumns)
{
    if (!connect())
        return nullptr;
    std::unique_ptr<CentralRange> range = CentralRange::open(m_server, request, chartColumns, &m_problem);
    return range;
}

QList<AlarmEvent> CentralLogSource::alarmEvents(const AlarmQuery &query)
{
    QList<AlarmEvent> events;
    if (!connect())
        return events;
    QStringList params{QString::number(query.from.toMSecsSinceEpoch()), QString::number(query.to.toMSecsSinceEpoch())};
    QString statement = QStringLiteral("SELECT ") + alarmEventColumns()
                        + QStringLiteral(", station FROM alarmevent WHERE eventms >= $1 AND eventms <= $2");
    if (!query.uid.isEmpty()) {
        params << query.uid;
        statement += QStringLiteral(" AND rfiduid = $%1").arg(params.size());
    }
    if (!query.station.isEmpty()) {
        params << query.station;
        statement += QStringLiteral(" AND station = $%1").arg(params.size());
    }
    // Events of the same moment keep each station's own order.
    statement += QStringLiteral(" ORDER BY eventms DESC, station COLLATE \"C\", logid, eventno DESC");
    const auto rows = m_server->query(statement, params);
    if (!rows) {
        failed(QStringLiteral("read the alarm events"));
        return events;
    }
    for (const QStringList &row : *rows) {
        AlarmEvent event = alarmEventFromColumns(row);
        event.station = row.value(row.size() - 1);
        events.append(event);
    }
    return events;
}

StatisticsResult CentralLogSource::computeStatistics(const RangeRequest &request, const LimitPair &temperatureLimits,
                                                     const LimitPair &humidityLimits, RangeStatistics &statistics,
                                                     int chartColumns, const std::function<bool(qint64 rows)> &progress)
{
    RangeStatisticsBuilder builder(statistics, request, temperatureLimits, humidityLimits, chartColumns);
    if (request.startDate > request.endDate)
        return StatisticsResult::Done;
    if (!connect())
        return StatisticsResult::Failed;
    const StatisticsResult result = readStatistics(request, builder, progress);
    m_server->rollback();
    if (result == StatisticsResult::Done)
        builder.finish();
    return result;
}

StatisticsResult CentralLogSource::readStatistics(const RangeRequest &request, RangeStatisticsBuilder &builder,
                                                  const std::function<bool(qint64 rows)> &progress)
{
    // Every row once, in time order, a batch at a time: the server keeps
    // its place in a cursor for the length of one transaction.
    const CentralRangeQuery query(request.station, rangeTexts(request));
    if (!m_server->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        || !m_server->exec(QStringLiteral("DECLARE plova_report NO SCROLL CURSOR FOR ")
                               + CentralRangeQuery::rowsStatement(CentralRangeQuery::timeOrder()),
                           query.params())) {
        failed(QStringLiteral("read the report's rows"));
        return StatisticsResult::Failed;
    }
    const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM plova_report").arg(kFetchRows);
    for (;;) {
        const auto rows = m_server->query(fetch);
        if (!rows) {
            failed(QStringLiteral("read the report's rows"));
            return StatisticsResult::Failed;
        }
        for (const QStringList &row : *rows)
            builder.add(row[0].toUtf8(), row[1].toUtf8(), row[2].toUtf8(), row[3].toUtf8());
        if (rows->size() < kFetchRows)
            return StatisticsResult::Done;
        if (progress && !progress(builder.rows()))
            return StatisticsResult::Cancelled;
    }
}

} // namespace plova
