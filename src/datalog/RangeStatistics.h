#pragma once

#include "datalog/LogQueries.h"

#include <QDate>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plova {

// The lowest, highest and mean of a run of readings.
struct QuantityStatistics
{
    qint64 count = 0;
    double minimum = 0, maximum = 0, sum = 0;

    void add(double value);
    double mean() const { return count ? sum / double(count) : 0; }
};

// A low and a high limit of one quantity; a tag's own limits may leave a
// side unset, and nothing is then beyond it.
struct LimitPair
{
    std::optional<double> low, high;

    bool operator==(const LimitPair &) const = default;
};

// The limits in force from `fromMs` (ms since the epoch) until the next
// period's start; the first period of a list also holds before its start.
struct LimitPeriod
{
    qint64 fromMs = 0;
    LimitPair temperature, humidity;

    bool operator==(const LimitPeriod &) const = default;
};
using LimitPeriods = std::vector<LimitPeriod>;

// Adds `period` to the end of `periods` unless its limits are those in force
// already; a period from the same moment as the last takes its place.
void appendLimitPeriod(LimitPeriods &periods, const LimitPeriod &period);

// How long the readings stayed beyond a pair of limits: each reading holds
// until the next row, so the span between two successive time stamps counts
// for the side the earlier reading lies on, judged against the limits in
// force at its time; a span not monitored (a gap), or one after a value that
// is no reading, counts for neither side.
struct LimitTimes
{
    qint64 aboveHighMs = 0, belowLowMs = 0;
};

// The readings of one hour (or one day, when `hour` is -1).
struct PeriodStatistics
{
    QDate date;
    int hour = -1;
    QuantityStatistics temperature, humidity;
};

// Which rows' values count and which spans between rows were not monitored.
struct CountingRules
{
    static constexpr qint64 kDefaultGapMs = 5 * 60000;
    // Temperatures at or below 0 count ("Sub-zero temperatures" on).
    bool subZero = false;
    // A span between two rows longer than this, or than five times the
    // median span when that is longer, was not monitored.
    qint64 gapMs = kDefaultGapMs;
};

// The first and the last moment of a request's range, ms since the epoch.
struct RangeSpan
{
    qint64 startMs = 0, endMs = 0;
};
RangeSpan rangeSpan(const RangeRequest &request);

// The limits in force over `span`: those set now until the first recorded
// period begins (a journal's record of them, in time order), then the
// recorded ones, the first period from the span's start; periods of equal
// limits in a row are one.
LimitPeriods limitPeriodsOver(const LimitPeriods &recorded, const LimitPair &temperatureNow,
                              const LimitPair &humidityNow, const RangeSpan &span);

// The least span between two rows that is a gap, given the median span.
double gapThresholdMs(const CountingRules &rules, double medianSpanMs);

// A span between two rows that was not monitored.
struct RangeGap
{
    qint64 startMs = 0, lengthMs = 0;

    bool operator==(const RangeGap &) const = default;
};

// Everything a range report shows, gathered in one pass over the range's
// rows in time order. Readings are the stored texts as numbers (a text that
// is not a number reads as 0) that count by datalog/ReadingRule.h; the
// figures, periods and lines of a quantity hold only those.
struct RangeStatistics
{
    // Activation energy over the gas constant, in kelvin:
    // 83.144 kJ/mol / 8.3144 J/(mol K).
    static constexpr double kActivationOverGas = 83144.0 / 8.3144;
    static constexpr double kZeroCelsius = 273.15;
    // Ranges longer than this get a table per day instead of per hour.
    static constexpr qint64 kHourlyUpToMs = 7 * 86400000LL;
    // Columns of a printed chart: a few per millimetre of an A4 page.
    static constexpr int kChartColumns = 600;

    qint64 rowCount = 0;
    QuantityStatistics temperature, humidity;
    LimitTimes temperatureTimes, humidityTimes;
    // Mean of exp(-dH / (R T)) over the temperatures; unset when one of them
    // lies at or below absolute zero.
    double kineticSum = 0;
    bool kineticDefined = true;
    bool daily = false;
    std::vector<PeriodStatistics> periods;
    // The two lines as drawn: at most the first, lowest, highest and last
    // reading of each of the chart's columns, x in ms since the epoch. A
    // point whose y is not a number breaks the line: a gap follows.
    std::vector<QPointF> temperatureLine, humidityLine;
    double spanStartMs = 0, spanEndMs = 0;
    // The spans not monitored, in time order.
    std::vector<RangeGap> gaps;

    // Every row of the range, whether its values count or not.
    qint64 rows() const { return rowCount; }
    // Whether the rows hold no humidity at all: a tag without the sensor.
    bool noHumiditySensor() const { return rowCount > 0 && humidity.count == 0; }
    // The mean kinetic temperature in degrees Celsius.
    std::optional<double> meanKineticTemperature() const;
};

enum class StatisticsResult { Done, Cancelled, Failed };

// Gathers the figures of a range from its rows given in time order, keeping
// only running sums, one period at a time, how often each span between rows
// came (their lengths are whole seconds) and the spans longer than the
// setting, wherever the rows come from.
class RangeStatisticsBuilder
{
public:
    // Empties `statistics` and fills it as rows are added, each reading
    // judged against the period of `limits` its time falls in (none set
    // when the list is empty).
    RangeStatisticsBuilder(RangeStatistics &statistics, const RangeRequest &request, LimitPeriods limits,
                           const CountingRules &rules, int chartColumns);
    // The same limits over the whole range.
    RangeStatisticsBuilder(RangeStatistics &statistics, const RangeRequest &request, const LimitPair &temperatureLimits,
                           const LimitPair &humidityLimits, const CountingRules &rules, int chartColumns);
    ~RangeStatisticsBuilder();

    // One row's stored texts.
    void add(QByteArrayView date, QByteArrayView time, QByteArrayView no1, QByteArrayView no2);
    // Closes the last period and chart column once every row is added, and
    // settles which long spans were gaps: until then the median span is
    // unknown, so they are not in the limit times, gaps or lines.
    void finish();
    qint64 rows() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads the rows of `request` once, in time order, through a read-only
// connection, into a RangeStatisticsBuilder.
// `progress` gets the rows read so far now and then and cancels by
// returning false. `chartColumns` bounds the points of each line.
StatisticsResult computeRangeStatistics(const QString &dataLogPath, const RangeRequest &request,
                                        const LimitPeriods &limits, const CountingRules &rules,
                                        RangeStatistics &statistics, int chartColumns = RangeStatistics::kChartColumns,
                                        const std::function<bool(qint64 rows)> &progress = {});
// The same limits over the whole range.
StatisticsResult computeRangeStatistics(const QString &dataLogPath, const RangeRequest &request,
                                        const LimitPair &temperatureLimits, const LimitPair &humidityLimits,
                                        const CountingRules &rules, RangeStatistics &statistics,
                                        int chartColumns = RangeStatistics::kChartColumns,
                                        const std::function<bool(qint64 rows)> &progress = {});

} // namespace plova
