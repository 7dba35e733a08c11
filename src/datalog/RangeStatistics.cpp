/*
 * Computes a tag range's statistics in one pass over its rows: the lowest, highest and mean of
 * both quantities, the sum for mean kinetic temperature, per-day or per-hour period figures, the
 * time spent above or below limits, gaps, and two chart lines thinned to the first, lowest,
 * highest and last point of each pixel column. RangeStatisticsBuilder keeps all running state in
 * State. add expects rows in time order, and finish must follow the last row: it closes the open
 * period and column and only then settles long spans. This order matters because the gap threshold
 * depends on the median of all spans. computeRangeStatistics drives the builder from an SQLite
 * query of RFIDIOData over the requested range.
 */
#include "datalog/RangeStatistics.h"

#include "datalog/LogRange.h"
#include "datalog/ReadingRule.h"
#include "datalog/SqliteDb.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace plova {

namespace {

// Progress is reported once per this many rows.
constexpr qint64 kRowsPerReport = 4096;

// The first, lowest, highest and last point of one chart column.
class ColumnPoints
{
public:
    void add(double x, double y)
    {
        // The first point seeds all four, so the lowest and highest compare against a real value.
        if (!m_any) {
            m_first = m_low = m_high = {x, y};
            m_any = true;
        }
        // Strict comparisons keep the earliest point when several share the lowest or highest y.
        if (y < m_low.y())
            m_low = {x, y};
        if (y > m_high.y())
            m_high = {x, y};
        m_last = {x, y};
    }

    // Appends the column's points in time order and empties it.
    void flushInto(std::vector<QPointF> &line)
    {
        if (!m_any)
            return;
        QPointF points[] = {m_first, m_low, m_high, m_last};
        // Sorting by x makes the line run forward in time. Example: a high read before the low is
        // emitted before it.
        std::stable_sort(std::begin(points), std::end(points),
                         [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        // Identical neighbours collapse, so a first point that is also the low is emitted once.
        for (size_t i = 0; i < std::size(points); ++i)
            if (i == 0 || points[i] != points[i - 1])
                line.push_back(points[i]);
        // Only the flag is reset; the next add overwrites all four points.
        m_any = false;
    }

private:
    QPointF m_first, m_low, m_high, m_last;
    bool m_any = false;
};

// Which side of its limits a value lay on; a value that is no reading lies
// on none.
enum class Side { None, Above, Below };

Side sideOf(const LimitPair &limits, double value, bool counts)
{
    if (!counts)
        return Side::None;
    // High is tested first, so a value beyond both limits counts as Above.
    if (limits.high && value > *limits.high)
        return Side::Above;
    if (limits.low && value < *limits.low)
        return Side::Below;
    return Side::None;
}

void addSpan(LimitTimes &times, Side side, qint64 ms)
{
    if (side == Side::Above)
        times.aboveHighMs += ms;
    else if (side == Side::Below)
        times.belowLowMs += ms;
}

// A span longer than the least gap: whether it was one is settled with the
// median span at the end.
struct LongSpan
{
    RangeGap span;
    Side temperature, humidity;
};

// The middle of the spans between rows, from how often each length came.
double medianSpanMs(const std::map<qint64, qint64> &spans)
{
    qint64 total = 0;
    for (const auto &[ms, times] : spans)
        total += times;
    if (total == 0)
        return 0;
    // The two middle places (the same one for an odd count).
    const qint64 lowPlace = (total - 1) / 2, highPlace = total / 2;
    double low = 0, high = 0;
    qint64 seen = 0;
    for (const auto &[ms, times] : spans) {
        // The map iterates in increasing length, so running counts locate the span at each place.
        // Example: {60000: 3, 120000: 1} gives 60000.
        if (seen <= lowPlace && lowPlace < seen + times)
            low = double(ms);
        if (seen <= highPlace && highPlace < seen + times) {
            high = double(ms);
            // The high place is never before the low place, so the loop can stop once the high
            // place is found.
            break;
        }
        seen += times;
    }
    return (low + high) / 2;
}

// Puts a break (a point whose y is not a number) into `line` at each gap
// that has points on both sides; no point lies inside a gap.
void breakAtGaps(std::vector<QPointF> &line, const std::vector<RangeGap> &gaps)
{
    std::vector<QPointF> broken;
    broken.reserve(line.size() + gaps.size());
    auto gap = gaps.begin();
    for (const QPointF &point : line) {
        // Every gap ending at or before this point is passed. A break at the gap's start is added
        // only after a real point, so several gaps between two points make one break and gaps
        // before the first point make none. This relies on gaps being in time order.
        for (; gap != gaps.end() && double(gap->startMs + gap->lengthMs) <= point.x(); ++gap)
            if (!broken.empty() && !std::isnan(broken.back().y()))
                broken.emplace_back(double(gap->startMs), std::nan(""));
        broken.push_back(point);
    }
    line.swap(broken);
}

// The edit text "hh:mm" as a time; `fallback` when it is none.
QTime editTime(const QString &text, QTime fallback)
{
    const int seconds = LogRange::secondsOfDay(text.trimmed().toLatin1());
    // A negative result from secondsOfDay means the text is unreadable.
    return seconds < 0 ? fallback : QTime(0, 0).addSecs(seconds);
}

// Local time of a row, converted once per hour rather than once per row.
class TimePoints
{
public:
    qint64 at(QDate date, int seconds)
    {
        // The key is unique per local hour, so the costly QDateTime conversion runs once per hour
        // of rows.
        const qint64 hourKey = date.toJulianDay() * 24 + seconds / 3600;
        if (hourKey != m_hourKey) {
            m_hourKey = hourKey;
            m_hourMs = QDateTime(date, QTime(seconds / 3600, 0)).toMSecsSinceEpoch();
        }
        // Example: seconds 37815 is hour 10, and the remaining 1815 s add 1,815,000 ms to that
        // hour's start.
        return m_hourMs + qint64(seconds % 3600) * 1000;
    }

private:
    qint64 m_hourKey = -1, m_hourMs = 0;
};

} // namespace

void QuantityStatistics::add(double value)
{
    // The first value seeds both minimum and maximum.
    if (count == 0 || value < minimum)
        minimum = value;
    if (count == 0 || value > maximum)
        maximum = value;
    sum += value;
    ++count;
}

double gapThresholdMs(const CountingRules &rules, double medianSpanMs)
{
    // Example: gapMs 600000 with a median of 60000 gives 600000; a median of 300000 gives
    // 1,500,000.
    return std::max(double(rules.gapMs), 5 * medianSpanMs);
}

std::optional<double> RangeStatistics::meanKineticTemperature() const
{
    // kineticDefined is cleared by any counted temperature at or below absolute zero.
    if (temperature.count == 0 || !kineticDefined)
        return std::nullopt;
    // The mean of exp(-activation/R / T) over all counted temperatures; inverting it gives the
    // kinetic temperature in kelvin, which is then converted to Celsius.
    const double meanExp = kineticSum / double(temperature.count);
    if (!(meanExp > 0))
        return std::nullopt; // every term underflowed: no figure rather than a wrong one
    return kActivationOverGas / -std::log(meanExp) - kZeroCelsius;
}

struct RangeStatisticsBuilder::State
{
    State(RangeStatistics &statistics, LimitPeriods limits, const CountingRules &rules, int columns, double columnMs)
        : statistics(statistics),
          limits(std::move(limits)),
          rules(rules),
          columns(columns),
          columnMs(columnMs)
    {
        // An empty list gets one default period, so limitsAt always has a front.
        if (this->limits.empty())
            this->limits.emplace_back();
        // limitsAt's upper_bound needs the periods in fromMs order.
        std::stable_sort(this->limits.begin(), this->limits.end(),
                         [](const LimitPeriod &a, const LimitPeriod &b) { return a.fromMs < b.fromMs; });
    }

    RangeStatistics &statistics;
    LimitPeriods limits;
    CountingRules rules;
    int columns;
    double columnMs;
    // -1 means no column yet, so the first timed row always opens one.
    int column = -1;
    ColumnPoints temperatureColumn, humidityColumn;
    TimePoints timePoints;
    // The open period; its date stays invalid until a timed row arrives, so closePeriod skips it.
    PeriodStatistics period;
    QByteArray dateText;
    QDate date;
    // The previous row in time, and which side of its limits each value lay on.
    bool hasPrevious = false;
    qint64 previousMs = 0;
    Side previousTemperature = Side::None, previousHumidity = Side::None;
    // How often each span between rows came, for the median.
    std::map<qint64, qint64> spans;
    std::vector<LongSpan> longSpans;

    // The period in force at `when`: the last one begun by then, else the first.
    const LimitPeriod &limitsAt(qint64 when) const
    {
        // Example: periods starting at 0 and 1000; when 500 selects the first, and when 1000 or
        // later selects the second.
        const auto after = std::upper_bound(limits.begin(), limits.end(), when,
                                            [](qint64 ms, const LimitPeriod &period) { return ms < period.fromMs; });
        return after == limits.begin() ? limits.front() : *std::prev(after);
    }

    void closePeriod()
    {
        if (period.date.isValid())
            statistics.periods.push_back(period);
    }

    // The span since the previous row counts for the sides its values lay
    // on, unless it may be a gap.
    void passTime(qint64 when, Side temperature, Side humidity)
    {
        // A row at the same or an earlier time adds no span but still becomes the previous row.
        if (hasPrevious && when > previousMs) {
            const qint64 span = when - previousMs;
            ++spans[span];
            // The span is charged to the previous row's sides. Longer spans wait because the
            // threshold, up to five times the median, is known only at the end.
            if (span > rules.gapMs) {
                longSpans.push_back({{previousMs, span}, previousTemperature, previousHumidity});
            } else {
                addSpan(statistics.temperatureTimes, previousTemperature, span);
                addSpan(statistics.humidityTimes, previousHumidity, span);
            }
        }
        hasPrevious = true;
        previousMs = when;
        previousTemperature = temperature;
        previousHumidity = humidity;
    }

    void settleGaps()
    {
        // The long spans are settled only after the median of all spans is known.
        const double gapMs = gapThresholdMs(rules, medianSpanMs(spans));
        for (const LongSpan &s : longSpans) {
            if (double(s.span.lengthMs) > gapMs) {
                // longSpans were recorded in time order, so gaps stay sorted for breakAtGaps.
                statistics.gaps.push_back(s.span);
            } else {
                addSpan(statistics.temperatureTimes, s.temperature, s.span.lengthMs);
                addSpan(statistics.humidityTimes, s.humidity, s.span.lengthMs);
            }
        }
        longSpans.clear();
        // This runs after finish has flushed the last columns, so the lines are complete before
        // they are broken.
        breakAtGaps(statistics.temperatureLine, statistics.gaps);
        breakAtGaps(statistics.humidityLine, statistics.gaps);
    }
};

RangeSpan rangeSpan(const RangeRequest &request)
{
    // An unreadable start time means 00:00 and an unreadable end time means 23:59. Adding 59999
    // makes the end minute inclusive, e.g. 23:59 ends at 23:59:59.999.
    return {QDateTime(request.startDate, editTime(request.startTime, QTime(0, 0))).toMSecsSinceEpoch(),
            QDateTime(request.endDate, editTime(request.endTime, QTime(23, 59))).toMSecsSinceEpoch() + 59999};
}

void appendLimitPeriod(LimitPeriods &periods, const LimitPeriod &period)
{
    // A period with the same start replaces the last one.
    if (!periods.empty() && periods.back().fromMs == period.fromMs)
        periods.pop_back();
    // A period is appended only when its limits differ from the last, so consecutive equal periods
    // merge into one.
    if (periods.empty() || period.temperature != periods.back().temperature
        || period.humidity != periods.back().humidity)
        periods.push_back(period);
}

LimitPeriods limitPeriodsOver(const LimitPeriods &recorded, const LimitPair &temperatureNow,
                              const LimitPair &humidityNow, const RangeSpan &span)
{
    // The current limits hold from the span start. A recorded period clipped to that start
    // replaces them through appendLimitPeriod.
    LimitPeriods periods{{span.startMs, temperatureNow, humidityNow}};
    for (LimitPeriod period : recorded) {
        // Stops at the first period that starts after the span; this relies on recorded being in
        // fromMs order.
        if (period.fromMs > span.endMs)
            break;
        period.fromMs = std::max(period.fromMs, span.startMs);
        appendLimitPeriod(periods, period);
    }
    return periods;
}

RangeStatisticsBuilder::RangeStatisticsBuilder(RangeStatistics &statistics, const RangeRequest &request,
                                               LimitPeriods limits, const CountingRules &rules, int chartColumns)
{
    statistics = {};
    const RangeSpan span = rangeSpan(request);
    statistics.spanStartMs = double(span.startMs);
    // The span is at least one minute long, so columnMs is never zero.
    statistics.spanEndMs = double(std::max(span.endMs, span.startMs + 60000));
    // Spans longer than kHourlyUpToMs get one period per day, and shorter ones one per hour.
    statistics.daily = span.endMs - span.startMs > RangeStatistics::kHourlyUpToMs;
    const int columns = std::max(chartColumns, 1);
    // Example: a one-day span (86,400,000 ms) over 400 columns gives 216,000 ms per column.
    m_state = std::make_unique<State>(statistics, std::move(limits), rules, columns,
                                      (statistics.spanEndMs - statistics.spanStartMs) / columns);
}

RangeStatisticsBuilder::RangeStatisticsBuilder(RangeStatistics &statistics, const RangeRequest &request,
                                               const LimitPair &temperatureLimits, const LimitPair &humidityLimits,
                                               const CountingRules &rules, int chartColumns)
    : RangeStatisticsBuilder(statistics, request, {{0, temperatureLimits, humidityLimits}}, rules, chartColumns)
{
}

RangeStatisticsBuilder::~RangeStatisticsBuilder() = default;

qint64 RangeStatisticsBuilder::rows() const { return m_state->statistics.rows(); }

void RangeStatisticsBuilder::add(QByteArrayView dateText, QByteArrayView timeText, QByteArrayView no1,
                                 QByteArrayView no2)
{
    State &s = *m_state;
    RangeStatistics &statistics = s.statistics;
    const double t = LogRange::readingValue(no1);
    const double h = LogRange::readingValue(no2);
    const bool tCounts = countsAsTemperature(t, s.rules.subZero);
    const bool hCounts = countsAsHumidity(h);
    // Every row counts, including rows whose values are no readings or whose time cannot be read.
    ++statistics.rowCount;
    if (tCounts) {
        statistics.temperature.add(t);
        const double kelvin = t + RangeStatistics::kZeroCelsius;
        // A term is added only above absolute zero; otherwise the figure stays undefined for the
        // rest of the range.
        if (kelvin > 0)
            statistics.kineticSum += std::exp(-RangeStatistics::kActivationOverGas / kelvin);
        else
            statistics.kineticDefined = false;
    }
    if (hCounts)
        statistics.humidity.add(h);

    // A row whose date or time cannot be read has no place in time:
    // it counts in the figures above, not in spans, periods or lines.
    // A day's rows share their date text: it is read once per day.
    if (dateText != s.dateText) {
        s.dateText = dateText.toByteArray();
        s.date = LogRange::storedDate(s.dateText);
    }
    const int seconds = LogRange::secondsOfDay(timeText);
    if (!s.date.isValid() || seconds < 0)
        return;
    const qint64 when = s.timePoints.at(s.date, seconds);
    const LimitPeriod &limits = s.limitsAt(when);
    s.passTime(when, sideOf(limits.temperature, t, tCounts), sideOf(limits.humidity, h, hCounts));

    // -1 for daily periods, so a period changes only with its date.
    const int hour = statistics.daily ? -1 : seconds / 3600;
    // This relies on time order: a row returning to an earlier day or hour opens a new period.
    if (s.date != s.period.date || hour != s.period.hour) {
        s.closePeriod();
        s.period = {s.date, hour, {}, {}};
    }
    if (tCounts)
        s.period.temperature.add(t);
    if (hCounts)
        s.period.humidity.add(h);

    // Rows outside the span clamp to the first or last column. Example: 500,000 ms after the start
    // with 216,000 ms per column lands in column 2.
    const int at = std::clamp(int((double(when) - statistics.spanStartMs) / s.columnMs), 0, s.columns - 1);
    // Moving to a new column flushes the old column's points into the lines.
    if (at != s.column) {
        s.temperatureColumn.flushInto(statistics.temperatureLine);
        s.humidityColumn.flushInto(statistics.humidityLine);
        s.column = at;
    }
    if (tCounts)
        s.temperatureColumn.add(double(when), t);
    if (hCounts)
        s.humidityColumn.add(double(when), h);
}

void RangeStatisticsBuilder::finish()
{
    State &s = *m_state;
    s.closePeriod();
    // The period is cleared so a later closePeriod does not push it again.
    s.period = {};
    s.temperatureColumn.flushInto(s.statistics.temperatureLine);
    s.humidityColumn.flushInto(s.statistics.humidityLine);
    s.settleGaps();
}

StatisticsResult computeRangeStatistics(const QString &dataLogPath, const RangeRequest &request,
                                        const LimitPeriods &limits, const CountingRules &rules,
                                        RangeStatistics &statistics, int chartColumns,
                                        const std::function<bool(qint64 rows)> &progress)
{
    // The builder is made first so statistics are reset even on an early return.
    RangeStatisticsBuilder builder(statistics, request, limits, rules, chartColumns);
    // A reversed date range yields empty statistics rather than a failure.
    if (request.startDate > request.endDate)
        return StatisticsResult::Done;
    if (!QFileInfo(dataLogPath).isFile())
        return StatisticsResult::Failed;

    SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
    // The ORDER BY feeds add rows in the order it expects.
    SqliteStatement rows(db, QStringLiteral("SELECT IODate, IOTime, No1, No2 FROM RFIDIOData WHERE %1"
                                            " ORDER BY IODate, IOTime, DataNo")
                                 .arg(rangeCondition())
                                 .toUtf8());
    if (!rows.isValid())
        return StatisticsResult::Failed;
    bindRange(rows.get(), rangeTexts(request));

    int step = SQLITE_ROW;
    while ((step = rows.step()) == SQLITE_ROW) {
        builder.add(rows.text(0), rows.text(1), rows.text(2), rows.text(3));
        // Reports every 4096 rows. Cancelling returns before finish, so the statistics stay
        // partial.
        if (progress && builder.rows() % kRowsPerReport == 0 && !progress(builder.rows()))
            return StatisticsResult::Cancelled;
    }
    // Any other step result is a read error, and finish is skipped.
    if (step != SQLITE_DONE)
        return StatisticsResult::Failed;
    builder.finish();
    return StatisticsResult::Done;
}

StatisticsResult computeRangeStatistics(const QString &dataLogPath, const RangeRequest &request,
                                        const LimitPair &temperatureLimits, const LimitPair &humidityLimits,
                                        const CountingRules &rules, RangeStatistics &statistics, int chartColumns,
                                        const std::function<bool(qint64 rows)> &progress)
{
    // One period from 0 applies these limits to every row.
    return computeRangeStatistics(dataLogPath, request, {{0, temperatureLimits, humidityLimits}}, rules, statistics,
                                  chartColumns, progress);
}

} // namespace plova
