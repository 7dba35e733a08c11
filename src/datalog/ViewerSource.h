#pragma once

#include "datalog/AlarmJournal.h"
#include "datalog/LogQueries.h"
#include "datalog/RangeRows.h"
#include "datalog/RangeStatistics.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace plova {

// Where the data log viewer's rows come from: this station's data log or the
// central database of every station. The viewer asks only these questions.
class ViewerSource
{
public:
    // Gets rows done and rows in all (0 when unknown); false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    virtual ~ViewerSource() = default;

    // Every tag with rows, once (once per station in the central database);
    // empty, with problem() saying why, when the source cannot be read.
    virtual QList<TagListEntry> tags() = 0;
    // Whether views are as fast as they can be; prepare() brings what they
    // read beside the rows up to date, false when cancelled or failed (views
    // still show the same rows, slower).
    virtual bool isPrepared() { return true; }
    virtual bool prepare(const Progress &progress)
    {
        (void)progress;
        return true;
    }
    // The request's rows; null when there are none to show or they cannot
    // be read (then problem() says why).
    virtual std::unique_ptr<RangeRows> openRange(const RangeRequest &request, int chartColumns) = 0;
    // The figures of a range report, from every row of the range in time
    // order; `progress` gets the rows read so far.
    virtual StatisticsResult computeStatistics(const RangeRequest &request, const LimitPeriods &limits,
                                               const CountingRules &rules, RangeStatistics &statistics,
                                               int chartColumns, const std::function<bool(qint64 rows)> &progress) = 0;
    // The alarm events of the query, newest first; empty, with problem()
    // saying why, when they cannot be read.
    virtual QList<AlarmEvent> alarmEvents(const AlarmQuery &query) = 0;
    // Where the rows come from, as a report names it: the data log's file
    // with the head of its chain, or the central database.
    virtual QString identity() const = 0;
    // What failed in the last call, plainly; empty when nothing did.
    virtual QString problem() const = 0;
};

} // namespace plova
