#pragma once

#include "central/CentralSession.h"
#include "datalog/ViewerSource.h"

#include <memory>

namespace plova {

// The viewer's rows from the central database: every station's tags (from
// centraltag, not from the readings) and their ranges, over a connection of
// the viewer's own whose calls run through `runner`.
class CentralLogSource : public ViewerSource
{
public:
    // The window waits no longer for a server that does not answer.
    static constexpr PgLimits kLimits{3, 30, 5000};
    // Rows fetched at a time for a report.
    static constexpr int kFetchRows = 10000;

    explicit CentralLogSource(CentralSettings settings, CentralRunner runner = {}, PgLimits limits = kLimits);
    ~CentralLogSource() override;

    // Connects (again, when the connection broke); false, with problem()
    // saying plainly what failed, when it cannot.
    bool connect();

    QList<TagListEntry> tags() override;
    std::unique_ptr<RangeRows> openRange(const RangeRequest &request, int chartColumns) override;
    StatisticsResult computeStatistics(const RangeRequest &request, const LimitPeriods &limits,
                                       const CountingRules &rules, RangeStatistics &statistics, int chartColumns,
                                       const std::function<bool(qint64 rows)> &progress) override;
    QList<AlarmEvent> alarmEvents(const AlarmQuery &query) override;
    // The database and its server; it keeps no chain.
    QString identity() const override { return m_identity; }
    QString problem() const override { return m_problem; }

private:
    // Runs `call` through the session; false, with problem(), when it did
    // not run or returned false, `what` naming what could not be read.
    bool run(const QString &what, const std::function<bool(PgConnection &)> &call);
    // Why the session did not run a call.
    QString refusal() const;
    StatisticsResult readStatistics(const RangeRequest &request, RangeStatisticsBuilder &builder,
                                    const std::function<bool(qint64 rows)> &progress);

    QString m_identity;
    std::shared_ptr<CentralSession> m_session;
    QString m_problem;
};

} // namespace plova
