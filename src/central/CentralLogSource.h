#pragma once

#include "CentralSettings.h"
#include "ViewerSource.h"

#include <memory>

namespace plova {

class PgConnection;

// The viewer's rows from the central database: every station's tags (from
// centraltag, not from the readings) and their ranges, over a connection of
// the viewer's own.
class CentralLogSource : public ViewerSource
{
public:
    // libpq's connect_timeout: the window waits no longer for a server
    // that does not answer.
    static constexpr int kConnectTimeoutSeconds = 3;
    // Rows fetched at a time for a report.
    static constexpr int kFetchRows = 10000;

    explicit CentralLogSource(CentralSettings settings);
    ~CentralLogSource() override;

    // Connects (again, when the connection broke); false, with problem()
    // saying plainly what failed, when it cannot.
    bool connect();

    QList<TagListEntry> tags() override;
    std::unique_ptr<RangeRows> openRange(const RangeRequest &request, int chartColumns) override;
    StatisticsResult computeStatistics(const RangeRequest &request, const LimitPair &temperatureLimits,
                                       const LimitPair &humidityLimits, RangeStatistics &statistics, int chartColumns,
                                       const std::function<bool(qint64 rows)> &progress) override;
    QList<AlarmEvent> alarmEvents(const AlarmQuery &query) override;
    QString problem() const override { return m_problem; }

private:
    QString failed(const QString &what);
    StatisticsResult readStatistics(const RangeRequest &request, RangeStatisticsBuilder &builder,
                                    const std::function<bool(qint64 rows)> &progress);

    CentralSettings m_settings;
    std::shared_ptr<PgConnection> m_server;
    QString m_problem;
};

} // namespace plova
