#include "datalog/RangeStatistics.h"

#include "datalog/LogRange.h"
#include "datalog/SqliteDb.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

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
        if (!m_any) {
            m_first = m_low = m_high = {x, y};
            m_any = true;
        }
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
        std::stable_sort(std::begin(points), std::end(points),
                         [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
        for (size_t i = 0; i < std::size(points); ++i)
            if (i == 0 || points[i] != points[i - 1])
                line.push_back(points[i]);
        m_any = false;
    }

private:
    QPointF m_first, m_low, m_high, m_last;
    bool m_any = false;
};

// Adds the span since the previous reading to the side of the limits that
// reading lay on.
class LimitClock
{
public:
    explicit LimitClock(const LimitPair &limits)
        : m_limits(limits)
    {
    }

    void add(qint64 whenMs, double value, LimitTimes &times)
    {
        if (m_hasPrevious && whenMs > m_previousMs) {
            if (m_limits.high && m_previousValue > *m_limits.high)
                times.aboveHighMs += whenMs - m_previousMs;
            else if (m_limits.low && m_previousValue < *m_limits.low)
                times.belowLowMs += whenMs - m_previousMs;
        }
        m_hasPrevious = true;
        m_previousMs = whenMs;
        m_previousValue = value;
    }

private:
    LimitPair m_limits;
    bool m_hasPrevious = false;
    qint64 m_previousMs = 0;
    double m_previousValue = 0;
};

// The edit text "hh:mm" as a time; `fallback` when it is none.
QTime editTime(const QString &text, QTime fallback)
{
    const int seconds = LogRange::secondsOfDay(text.trimmed().toLatin1());
    return seconds < 0 ? fallback : QTime(0, 0).addSecs(seconds);
}

// Local time of a row, converted once per hour rather than once per row.
class TimePoints
{
public:
    qint64 at(QDate date, int seconds)
    {
        const qint64 hourKey = date.toJulianDay() * 24 + seconds / 3600;
        if (hourKey != m_hourKey) {
            m_hourKey = hourKey;
            m_hourMs = QDateTime(date, QTime(seconds / 3600, 0)).toMSecsSinceEpoch();
        }
        return m_hourMs + qint64(seconds % 3600) * 1000;
    }

private:
    qint64 m_hourKey = -1, m_hourMs = 0;
};

} // namespace

void QuantityStatistics::add(double value)
{
    if (count == 0 || value < minimum)
        minimum = value;
    if (count == 0 || value > maximum)
        maximum = value;
    sum += value;
    ++count;
}

std::optional<double> RangeStatistics::meanKineticTemperature() const
{
    if (rows() == 0 || !kineticDefined)
        return std::nullopt;
    const double meanExp = kineticSum / double(rows());
    if (!(meanExp > 0))
        return std::nullopt; // every term underflowed: no figure rather than a wrong one
    return kActivationOverGas / -std::log(meanExp) - kZeroCelsius;
}

struct RangeStatisticsBuilder::State
{
    RangeStatistics &statistics;
    int columns;
    double columnMs;
    int column = -1;
    ColumnPoints temperatureColumn, humidityColumn;
    LimitClock temperatureClock, humidityClock;
    TimePoints timePoints;
    PeriodStatistics period;
    QByteArray dateText;
    QDate date;

    void closePeriod()
    {
        if (period.date.isValid())
            statistics.periods.push_back(period);
    }
};

RangeStatisticsBuilder::RangeStatisticsBuilder(RangeStatistics &statistics, const RangeRequest &request,
                                               const LimitPair &temperatureLimits, const LimitPair &humidityLimits,
                                               int chartColumns)
{
    statistics = {};
    const qint64 startMs = QDateTime(request.startDate, editTime(request.startTime, QTime(0, 0))).toMSecsSinceEpoch();
    const qint64 endMs =
        QDateTime(request.endDate, editTime(request.endTime, QTime(23, 59))).toMSecsSinceEpoch() + 59999;
    statistics.spanStartMs = double(startMs);
    statistics.spanEndMs = double(std::max(endMs, startMs + 60000));
    statistics.daily = endMs - startMs > RangeStatistics::kHourlyUpToMs;
    const int columns = std::max(chartColumns, 1);
    m_state.reset(new State{statistics,
                            columns,
                            (statistics.spanEndMs - statistics.spanStartMs) / columns,
                            -1,
                            {},
                            {},
                            LimitClock(temperatureLimits),
                            LimitClock(humidityLimits),
                            {},
                            {},
                            {},
                            {}});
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
    statistics.temperature.add(t);
    statistics.humidity.add(h);
    const double kelvin = t + RangeStatistics::kZeroCelsius;
    if (kelvin > 0)
        statistics.kineticSum += std::exp(-RangeStatistics::kActivationOverGas / kelvin);
    else
        statistics.kineticDefined = false;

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
    s.temperatureClock.add(when, t, statistics.temperatureTimes);
    s.humidityClock.add(when, h, statistics.humidityTimes);

    const int hour = statistics.daily ? -1 : seconds / 3600;
    if (s.date != s.period.date || hour != s.period.hour) {
        s.closePeriod();
        s.period = {s.date, hour, {}, {}};
    }
    s.period.temperature.add(t);
    s.period.humidity.add(h);

    const int at = std::clamp(int((double(when) - statistics.spanStartMs) / s.columnMs), 0, s.columns - 1);
    if (at != s.column) {
        s.temperatureColumn.flushInto(statistics.temperatureLine);
        s.humidityColumn.flushInto(statistics.humidityLine);
        s.column = at;
    }
    s.temperatureColumn.add(double(when), t);
    s.humidityColumn.add(double(when), h);
}

void RangeStatisticsBuilder::finish()
{
    State &s = *m_state;
    s.closePeriod();
    s.period = {};
    s.temperatureColumn.flushInto(s.statistics.temperatureLine);
    s.humidityColumn.flushInto(s.statistics.humidityLine);
}

StatisticsResult computeRangeStatistics(const QString &dataLogPath, const RangeRequest &request,
                                        const LimitPair &temperatureLimits, const LimitPair &humidityLimits,
                                        RangeStatistics &statistics, int chartColumns,
                                        const std::function<bool(qint64 rows)> &progress)
{
    RangeStatisticsBuilder builder(statistics, request, temperatureLimits, humidityLimits, chartColumns);
    if (request.startDate > request.endDate)
        return StatisticsResult::Done;
    if (!QFileInfo(dataLogPath).isFile())
        return StatisticsResult::Failed;

    SqliteDb db(dataLogPath, SqliteDb::Mode::ReadOnly);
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
        if (progress && builder.rows() % kRowsPerReport == 0 && !progress(builder.rows()))
            return StatisticsResult::Cancelled;
    }
    if (step != SQLITE_DONE)
        return StatisticsResult::Failed;
    builder.finish();
    return StatisticsResult::Done;
}

} // namespace plova
