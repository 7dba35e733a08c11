#pragma once

#include "datalog/ViewerSource.h"

namespace plova {

// The viewer's rows from this station's own data log (SQLite), read through
// the summaries kept beside it.
class LocalLogSource : public ViewerSource
{
public:
    explicit LocalLogSource(QString dataLogPath);

    QList<TagListEntry> tags() override;
    bool isPrepared() override;
    bool prepare(const Progress &progress) override;
    std::unique_ptr<RangeRows> openRange(const RangeRequest &request, int chartColumns) override;
    StatisticsResult computeStatistics(const RangeRequest &request, const LimitPeriods &limits,
                                       const CountingRules &rules, RangeStatistics &statistics, int chartColumns,
                                       const std::function<bool(qint64 rows)> &progress) override;
    QList<AlarmEvent> alarmEvents(const AlarmQuery &query) override;
    // The file's absolute path and the first 16 hex digits of its chain's
    // latest link, or "no chain".
    QString identity() const override;
    QString problem() const override { return m_problem; }

private:
    QString m_dataLogPath;
    QString m_problem;
};

} // namespace plova
