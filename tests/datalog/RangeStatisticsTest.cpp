// Which values the range figures count and which spans between rows were
// not monitored, each case small enough to work out by hand.
#include "datalog/RangeStatistics.h"
#include "datalog/ReadingRuns.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

namespace plova {
namespace {

// Every row is dated on this day from 08:00 on, and gather asks for the whole day, so no row falls
// outside the range.
const QDate kDay(2024, 6, 1);
const QDateTime kStart(kDay, QTime(8, 0));
// Milliseconds per second, since the statistics keep times and gap lengths in milliseconds.
constexpr qint64 kSecond = 1000;

// A row `at` seconds after 08:00 with its stored texts.
struct Row
{
    // Offset in seconds from kStart; no1 is passed to the builder as the temperature text and no2
    // as the humidity text, the order the chart-run test also reads them in.
    int at;
    const char *no1, *no2;
};

struct Case
{
    // Printed by SCOPED_TRACE so a failure names its case.
    const char *what;
    std::vector<Row> rows;
    CountingRules rules;
    // Expected counts of accepted readings, then the milliseconds expected below the low limit or
    // above the high one.
    qint64 temperatures, humidities;
    qint64 temperatureBelowMs, temperatureAboveMs, humidityBelowMs;
    // Start (seconds after 08:00) and length (seconds) of each gap.
    std::vector<std::pair<int, int>> gaps;
};

// Low and high limits: 20 and 30 for temperature, 40 and 60 for humidity.
const LimitPair kTemperatureLimits{20, 30}, kHumidityLimits{40, 60};
// No sub-zero temperatures, and a 300 s setting; a span between rows is unmonitored when it
// exceeds the larger of the setting and five median spans. In the slow-tag case the spans are 120
// s plus one of 500 and one of 720: five medians is 600, so only 720 is a gap. In the last case
// five medians is 300 and the setting 600, so 500 is none. A span of exactly 300 s is still
// monitored.
constexpr CountingRules kFiveMinutes{false, 300 * kSecond};

// Rows every `step` seconds from `from` on, all with the same texts.
std::vector<Row> every(int step, int count, int from, const char *no1, const char *no2)
{
    // every(60, 4, 0, ...) gives rows at 0, 60, 120 and 180 s.
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({from + i * step, no1, no2});
    return rows;
}

// a is taken by value, so the caller's vector stays as it was; b's rows follow a's in order.
std::vector<Row> joined(std::vector<Row> a, const std::vector<Row> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the rows as stored texts for tag "E004", date in ISO form and time as hh:mm:ss, then calls
// finish and returns what the builder wrote into statistics.
RangeStatistics gather(const std::vector<Row> &rows, const CountingRules &rules)
{
    RangeStatistics statistics;
    RangeStatisticsBuilder builder(statistics, {"E004", kDay, kDay, "00:00", "23:59"}, kTemperatureLimits,
                                   kHumidityLimits, rules, RangeStatistics::kChartColumns);
    for (const Row &row : rows) {
        const QDateTime when = kStart.addSecs(row.at);
        builder.add(when.date().toString(Qt::ISODate).toUtf8(), when.time().toString("hh:mm:ss").toUtf8(), row.no1,
                    row.no2);
    }
    builder.finish();
    return statistics;
}

// Each NaN y is a point where a chart line breaks.
qsizetype breaks(const std::vector<QPointF> &line)
{
    return std::count_if(line.begin(), line.end(), [](const QPointF &p) { return std::isnan(p.y()); });
}

// Time in a state runs from a reading to the next row, a rejected reading holds none, and the last
// row holds none. In the second case humidity 30 holds 0 to 60 s and 120 to 180 s, 120 s in all,
// while the rejected 0 at 60 s drops 60 to 120 s. Without sub-zero, -5, 0 and n/a are rejected, so
// only 15 from 180 to 240 s is below.
const std::vector<Case> &cases()
{
    static const std::vector<Case> table = {
        {"a humidity of 0 is no sensor", every(60, 4, 0, "25.00", "0.00"), kFiveMinutes, 4, 0, 0, 0, 0, {}},
        {"a humidity of 0 among readings holds no time",
         {{0, "25", "30"}, {60, "25", "0"}, {120, "25", "30"}, {180, "25", "50"}},
         kFiveMinutes,
         4,
         3,
         0,
         0,
         120 * kSecond,
         {}},
        {"without sub-zero a temperature at or below 0 is none",
         {{0, "-5", "50"}, {60, "0", "50"}, {120, "n/a", "50"}, {180, "15", "50"}, {240, "25", "50"}},
         kFiveMinutes,
         2,
         5,
         60 * kSecond,
         0,
         0,
         {}},
        {"with sub-zero every temperature counts",
         {{0, "-5", "50"}, {60, "0", "50"}, {120, "n/a", "50"}, {180, "15", "50"}, {240, "25", "50"}},
         {true, 300 * kSecond},
         5,
         5,
         240 * kSecond,
         0,
         0,
         {}},
        {"a span over the setting is not monitored",
         joined(every(60, 5, 0, "15", "30"), every(60, 2, 640, "35", "30")),
         kFiveMinutes,
         7,
         7,
         240 * kSecond,
         60 * kSecond,
         300 * kSecond,
         {{240, 400}}},
        {"a span of the setting exactly is monitored",
         joined(every(60, 5, 0, "15", "30"), every(60, 2, 540, "35", "30")),
         kFiveMinutes,
         7,
         7,
         540 * kSecond,
         60 * kSecond,
         600 * kSecond,
         {}},
        {"a slow tag's gap is five times its median span",
         joined(joined(every(120, 5, 0, "15", "50"), every(120, 3, 980, "15", "50")), every(120, 3, 1940, "15", "50")),
         kFiveMinutes,
         11,
         11,
         (4 * 120 + 500 + 2 * 120 + 2 * 120) * kSecond,
         0,
         0,
         {{1220, 720}}},
        {"a longer setting than five median spans",
         joined(every(60, 3, 0, "15", "50"), every(60, 2, 620, "15", "50")),
         {false, 600 * kSecond},
         5,
         5,
         (2 * 60 + 500 + 60) * kSecond,
         0,
         0,
         {}},
    };
    return table;
}

TEST(RangeStatisticsTest, CountsOnlyReadingsAndLeavesGapsOut)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        const RangeStatistics s = gather(c.rows, c.rules);
        // rows() counts every row fed in, readings or not.
        EXPECT_EQ(s.rows(), qint64(c.rows.size()));
        EXPECT_EQ(s.temperature.count, c.temperatures);
        EXPECT_EQ(s.humidity.count, c.humidities);
        // No humidity reading at all is taken to mean no humidity sensor.
        EXPECT_EQ(s.noHumiditySensor(), c.humidities == 0);
        EXPECT_EQ(s.temperatureTimes.belowLowMs, c.temperatureBelowMs);
        EXPECT_EQ(s.temperatureTimes.aboveHighMs, c.temperatureAboveMs);
        EXPECT_EQ(s.humidityTimes.belowLowMs, c.humidityBelowMs);
        // Expected gaps as epoch milliseconds and millisecond lengths, e.g. {240, 400} becomes
        // 08:04:00 and 400000 ms.
        std::vector<RangeGap> gaps;
        for (const auto &[at, length] : c.gaps)
            gaps.push_back({kStart.addSecs(at).toMSecsSinceEpoch(), length * kSecond});
        EXPECT_EQ(s.gaps, gaps);
        // The lines hold only readings, and break once at each gap.
        EXPECT_EQ(s.humidityLine.empty(), c.humidities == 0);
        // Without sub-zero no point at or below 0 is drawn; NaN points are the breaks.
        for (const QPointF &p : s.temperatureLine)
            EXPECT_TRUE(std::isnan(p.y()) || p.y() > 0 || c.rules.subZero) << p.y();
        for (const QPointF &p : s.humidityLine)
            EXPECT_TRUE(std::isnan(p.y()) || p.y() > 0) << p.y();
        // One NaN per gap in each line; an empty humidity line has none.
        EXPECT_EQ(breaks(s.temperatureLine), qsizetype(gaps.size()));
        EXPECT_EQ(breaks(s.humidityLine), c.humidities ? qsizetype(gaps.size()) : 0);
    }
}

// The viewer's charts break where the report sees a gap, and hold the
// readings it counts.
TEST(RangeStatisticsTest, ChartRunsBreakAtTheReportsGaps)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        std::vector<double> when, temperatures, humidities;
        for (const Row &row : c.rows) {
            // Times as epoch milliseconds in doubles, the form readingRuns takes.
            when.push_back(double(kStart.addSecs(row.at).toMSecsSinceEpoch()));
            temperatures.push_back(QByteArray(row.no1).toDouble());
            humidities.push_back(QByteArray(row.no2).toDouble());
        }
        // The flag is true for the temperature runs; each pass carries its expected reading count.
        for (const auto &[values, temperature, readings] :
             {std::tuple{&temperatures, true, c.temperatures}, std::tuple{&humidities, false, c.humidities}}) {
            const std::vector<ReadingRun> runs = readingRuns(when, *values, temperature, c.rules);
            // A line with readings splits into one more run than there are gaps, and into none
            // without readings.
            ASSERT_EQ(runs.size(), readings ? c.gaps.size() + 1 : 0);
            qint64 points = 0;
            for (const ReadingRun &run : runs)
                points += qint64(run.values.size());
            EXPECT_EQ(points, readings);
            for (size_t i = 0; i < c.gaps.size(); ++i) {
                // Run i ends at the last reading before gap i, and run i + 1 starts at the first
                // reading after it.
                EXPECT_EQ(runs[i].when.back(), double(kStart.addSecs(c.gaps[i].first).toMSecsSinceEpoch()));
                EXPECT_EQ(runs[i + 1].when.front(),
                          double(kStart.addSecs(c.gaps[i].first + c.gaps[i].second).toMSecsSinceEpoch()));
            }
        }
    }
}

TEST(RangeStatisticsTest, TheBreakLiesBetweenTheReadingsAroundTheGap)
{
    // Three readings of one chart column (its first, lowest and highest),
    // nothing for almost 15 minutes, two more in columns of their own.
    const RangeStatistics s = gather(
        {{0, "25", "50"}, {60, "24", "49"}, {120, "26", "51"}, {1000, "26", "51"}, {1060, "27", "52"}}, kFiveMinutes);
    // The 880 s from 120 s to 1000 s exceed the 300 s setting.
    ASSERT_EQ(s.gaps.size(), 1u);
    const auto at = [](int seconds) { return double(kStart.addSecs(seconds).toMSecsSinceEpoch()); };
    for (const std::vector<QPointF> *line : {&s.temperatureLine, &s.humidityLine}) {
        // Five readings plus one NaN break: the first column's three as points 0 to 2, the break
        // as point 3, the later two as points 4 and 5.
        ASSERT_EQ(line->size(), 6u);
        EXPECT_EQ((*line)[2].x(), at(120));
        EXPECT_TRUE(std::isnan((*line)[3].y()));
        EXPECT_EQ((*line)[4].x(), at(1000));
    }
}

TEST(RangeStatisticsTest, MeanKineticTemperatureOverTheReadingsOnly)
{
    // 0 is no temperature without sub-zero: the mean kinetic temperature of
    // 20 alone is 20.
    const RangeStatistics s = gather({{0, "20", "50"}, {60, "0", "50"}, {120, "20", "50"}}, kFiveMinutes);
    // Set here because two readings of 20 count; the 0 row is rejected.
    ASSERT_TRUE(s.meanKineticTemperature());
    EXPECT_NEAR(*s.meanKineticTemperature(), 20, 1e-9);
}

} // namespace
} // namespace plova
