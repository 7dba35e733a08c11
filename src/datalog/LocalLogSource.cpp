/*
 * Answers the viewer's questions about this station's data log by handing each call, with the
 * stored path, to the summary, range, statistics, alarm and chain helpers. Listing tags, opening a
 * range and querying alarms clear m_problem, and a statistics run sets it only when it fails, so
 * problem() reports the latest of those calls.
 */
#include "datalog/LocalLogSource.h"

#include "datalog/LogChain.h"
#include "datalog/LogSummary.h"
#include "datalog/RangeView.h"

#include <QFileInfo>

namespace plova {

LocalLogSource::LocalLogSource(QString dataLogPath)
    : m_dataLogPath(std::move(dataLogPath))
{
}

QList<TagListEntry> LocalLogSource::tags()
{
    m_problem.clear();
    return loadTagList(m_dataLogPath);
}

// Prepared only when the summaries are Fresh; any other status sends the caller to prepare().
bool LocalLogSource::isPrepared() { return LogSummary::check(m_dataLogPath) == LogSummary::Status::Fresh; }

bool LocalLogSource::prepare(const Progress &progress) { return LogSummary::update(m_dataLogPath, progress); }

std::unique_ptr<RangeRows> LocalLogSource::openRange(const RangeRequest &request, int chartColumns)
{
    m_problem.clear();
    return RangeView::open(m_dataLogPath, request, chartColumns);
}

StatisticsResult LocalLogSource::computeStatistics(const RangeRequest &request, const LimitPeriods &limits,
                                                   const CountingRules &rules, RangeStatistics &statistics,
                                                   int chartColumns, const std::function<bool(qint64 rows)> &progress)
{
    const StatisticsResult result =
        computeRangeStatistics(m_dataLogPath, request, limits, rules, statistics, chartColumns, progress);
    // Any result but Failed clears the problem.
    m_problem = result == StatisticsResult::Failed ? QStringLiteral("Could not read the data log") : QString();
    return result;
}

QList<AlarmEvent> LocalLogSource::alarmEvents(const AlarmQuery &query)
{
    // A log without a journal simply has no events.
    m_problem.clear();
    return queryAlarmEvents(m_dataLogPath, query);
}

QString LocalLogSource::identity() const
{
    // As much of the link as a reader compares by eye.
    constexpr qsizetype kLinkDigits = 16;
    const QByteArray link = latestChainLink(m_dataLogPath);
    // An empty link means no readable file, no LogChain table or no link in it; otherwise only the
    // first 16 characters of the link's hex text are shown.
    return QFileInfo(m_dataLogPath).absoluteFilePath()
           + (link.isEmpty() ? QStringLiteral(", no chain")
                             : QStringLiteral(", chain ") + QString::fromLatin1(link.left(kLinkDigits)));
}

} // namespace plova
