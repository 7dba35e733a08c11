#pragma once

#include "datalog/RangeStatistics.h"

#include <vector>

namespace plova {

// The least spacing of points at times `when` (in order) that is a gap:
// gapThresholdMs over their median spacing.
double gapThresholdOf(const std::vector<double> &when, const CountingRules &rules);

// A stretch of a chart's line with no gap inside: its points' times (ms
// since the epoch) and values.
struct ReadingRun
{
    std::vector<double> when, values;
};

// The points of one quantity's chart that are readings (datalog/ReadingRule.h),
// split into runs wherever two successive points of the chart lie further
// apart than a gap (`gapThresholdOf` all points, readings or not). `when` is in time order; `values` has its size. A
// chart read from summaries has its points spread over each bucket, so only gaps longer than about a bucket show there.
std::vector<ReadingRun> readingRuns(const std::vector<double> &when, const std::vector<double> &values,
                                    bool temperature, const CountingRules &rules);

} // namespace plova
