/*
 * Splits a chart's points into runs of readings for drawing. The median spacing of the point times
 * sets the gap threshold through gapThresholdMs. readingRuns then walks the points once, skipping
 * values that are not readings and starting a new run at the first reading after a gap.
 */
#include "datalog/ReadingRuns.h"

#include "datalog/ReadingRule.h"

#include <algorithm>

namespace plova {

namespace {

double medianSpacing(const std::vector<double> &when)
{
    std::vector<double> spacing;
    spacing.reserve(when.size());
    for (size_t i = 1; i < when.size(); ++i)
        if (when[i] > when[i - 1])
            spacing.push_back(when[i] - when[i - 1]);
    if (spacing.empty())
        return 0;
    const size_t middle = spacing.size() / 2;
    // Only rising steps count, so repeated times are left out. For an even count, nth_element
    // leaves the lower half before middle, and its largest is the lower middle value: spacings 10,
    // 20, 30, 40 give (20 + 30) / 2 = 25.
    std::nth_element(spacing.begin(), spacing.begin() + std::ptrdiff_t(middle), spacing.end());
    const double high = spacing[middle];
    if (spacing.size() % 2)
        return high;
    return (*std::max_element(spacing.begin(), spacing.begin() + std::ptrdiff_t(middle)) + high) / 2;
}

} // namespace

double gapThresholdOf(const std::vector<double> &when, const CountingRules &rules)
{
    return gapThresholdMs(rules, medianSpacing(when));
}

std::vector<ReadingRun> readingRuns(const std::vector<double> &when, const std::vector<double> &values,
                                    bool temperature, const CountingRules &rules)
{
    const double gapMs = gapThresholdOf(when, rules);
    std::vector<ReadingRun> runs;
    // Stays true across non-readings, so a gap anywhere since the last reading starts a new run;
    // the first reading always opens one.
    bool broken = true;
    for (size_t i = 0; i < when.size() && i < values.size(); ++i) {
        if (i > 0 && when[i] - when[i - 1] > gapMs)
            broken = true;
        const double value = values[i];
        if (!(temperature ? countsAsTemperature(value, rules.subZero) : countsAsHumidity(value)))
            continue;
        if (broken)
            runs.emplace_back();
        broken = false;
        runs.back().when.push_back(when[i]);
        runs.back().values.push_back(value);
    }
    return runs;
}

} // namespace plova
