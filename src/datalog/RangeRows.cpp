/*
 * Builds the point lists that a range's two charts draw, and chooses how finely a span of time is
 * read for them. Each row of a LogRange with a readable date and time becomes one point, and each
 * summary bucket becomes four points spread across its length. sortByTime then applies one
 * permutation to all three vectors, because rows and buckets can arrive out of time order.
 * chartDetailFor chooses between raw rows and a summary level, summaryLevelOf maps that choice
 * onto SummaryLevel, and spanTexts narrows a range's date and time texts to a span of
 * milliseconds.
 */
#include "datalog/RangeRows.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace plova {

namespace {

constexpr qint64 kMinuteMs = 60000, kHourMs = 3600000, kDayMs = 86400000;
// A chart draws raw rows while there are at most this many per pixel column.
constexpr int kRawRowsPerColumn = 4;

qint64 levelMs(SummaryLevel level)
{
    return level == SummaryLevel::Day ? kDayMs : level == SummaryLevel::Hour ? kHourMs : kMinuteMs;
}

// The start of a bucket in milliseconds since the epoch; -1 when its date
// or slot is no time.
qint64 bucketStart(LocalClock &clock, QByteArrayView day, QByteArrayView slot)
{
    // A two-character slot is an hour ("HH") and is padded to "HH:00" so secondsOfDay can read it.
    // An empty slot starts at midnight, and any other slot is read as it stands.
    const QDate date = LogRange::storedDate(day);
    int seconds = 0;
    if (slot.size() == 2) {
        const char hour[] = {slot[0], slot[1], ':', '0', '0'};
        seconds = LogRange::secondsOfDay(QByteArrayView(hour, sizeof hour));
    } else if (!slot.isEmpty()) {
        seconds = LogRange::secondsOfDay(slot);
    }
    // -1 tells addBucket to drop the bucket rather than place it at a meaningless x.
    if (!date.isValid() || seconds < 0)
        return -1;
    return clock.msecsAt(date, seconds);
}

} // namespace

void RangeChart::add(double whenMs, double temperature, double humidity)
{
    when.push_back(whenMs);
    temperatures.push_back(temperature);
    humidities.push_back(humidity);
}

void RangeChart::addTimed(const LogRange &range)
{
    for (qsizetype row = 0; row < range.size(); ++row) {
        // Rows without a readable date and time are left out, so they never become a point with an
        // invalid time.
        if (range.isTimed(row))
            add(range.when()[size_t(row)], range.temperatures()[size_t(row)], range.humidities()[size_t(row)]);
    }
}

void RangeChart::sortByTime()
{
    // Data that is already in order skips the index sort and the three copies.
    if (std::is_sorted(when.begin(), when.end()))
        return;
    std::vector<size_t> order(when.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // A stable sort keeps points with the same millisecond in the order they were added.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return when[a] < when[b]; });
    // The same index order is applied to every vector, so when, temperature and humidity stay
    // paired at each index.
    const auto reorder = [&order](std::vector<double> &values) {
        std::vector<double> sorted;
        sorted.reserve(values.size());
        for (size_t i : order)
            sorted.push_back(values[i]);
        values = std::move(sorted);
    };
    reorder(when);
    reorder(temperatures);
    reorder(humidities);
}

RangeChart chartOf(const LogRange &range)
{
    RangeChart chart;
    chart.addTimed(range);
    chart.sortByTime();
    return chart;
}

void RangeChart::addBucket(LocalClock &clock, QByteArrayView day, QByteArrayView slot, SummaryLevel level,
                           const QuantitySummary &temperature, const QuantitySummary &humidity)
{
    const qint64 start = bucketStart(clock, day, slot);
    if (start < 0)
        return;
    // Example: an hour bucket starting at 10:00 gets points at 10:00, 10:15, 10:30 and 10:45
    // carrying its first, minimum, maximum and last values. The lowest and highest sit at fixed
    // quarters because a bucket keeps no times for them.
    const double span = double(levelMs(level));
    add(double(start), temperature.first, humidity.first);
    add(double(start) + span * 0.25, temperature.minimum, humidity.minimum);
    add(double(start) + span * 0.5, temperature.maximum, humidity.maximum);
    add(double(start) + span * 0.75, temperature.last, humidity.last);
}

ChartDetail chartDetailFor(qint64 rows, qint64 spanMs, int chartColumns)
{
    // The bucket length that gives two buckets per pixel column. Example: a 7-day span
    // (604,800,000 ms) over 300 columns gives 1,008,000 ms, which is at least a minute but under
    // an hour, so the result is Minutes when there are more than 1,200 rows.
    const qint64 bucketMs = spanMs / (2 * std::max(chartColumns, 1));
    if (rows <= qint64(kRawRowsPerColumn) * chartColumns || bucketMs < kMinuteMs)
        return ChartDetail::Rows;
    // The coarsest level whose buckets are no longer than bucketMs.
    return bucketMs >= kDayMs ? ChartDetail::Days : bucketMs >= kHourMs ? ChartDetail::Hours : ChartDetail::Minutes;
}

SummaryLevel summaryLevelOf(ChartDetail detail)
{
    // Rows also maps to Minute.
    return detail == ChartDetail::Days    ? SummaryLevel::Day
           : detail == ChartDetail::Hours ? SummaryLevel::Hour
                                          : SummaryLevel::Minute;
}

std::optional<RangeTexts> spanTexts(const RangeTexts &range, double fromMs, double toMs)
{
    // Compared byte by byte, as the range statement compares the texts.
    const auto local = [](double ms) { return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(ms))); };
    const QDateTime from = local(fromMs), to = local(toMs);
    RangeTexts texts = range;
    const QByteArray fromDate = from.date().toString(Qt::ISODate).toUtf8();
    const QByteArray fromTime = from.time().toString(QStringLiteral("hh:mm:ss")).toUtf8();
    const QByteArray toDate = to.date().toString(Qt::ISODate).toUtf8();
    const QByteArray toTime = to.time().toString(QStringLiteral("hh:mm:ss")).toUtf8();
    // Tuples compare the date first and the time second, byte by byte, so the later of the two
    // starts wins.
    if (std::tie(fromDate, fromTime) > std::tie(texts.startDate, texts.startTime))
        std::tie(texts.startDate, texts.startTime) = std::tie(fromDate, fromTime);
    // Likewise, the earlier of the two ends wins.
    if (std::tie(toDate, toTime) < std::tie(texts.endDate, texts.endTime))
        std::tie(texts.endDate, texts.endTime) = std::tie(toDate, toTime);
    // Empty when the span runs backwards or when the narrowed start lies after the narrowed end.
    if (toMs < fromMs || std::tie(texts.startDate, texts.startTime) > std::tie(texts.endDate, texts.endTime))
        return std::nullopt;
    return texts;
}

} // namespace plova
