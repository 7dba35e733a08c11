#include "datalog/Decimate.h"
#include "monitor/ChartModel.h"
#include "monitor/ChartText.h"
#include "monitor/PointSeries.h"
#include "monitor/ReadingTable.h"
#include "monitor/Ring.h"

#include "QtPrinters.h"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace plova {
namespace {

TEST(ChartTextTest, FormatsNumbersAsTheChartsShowThem)
{
    const struct
    {
        double value;
        const char *fixed;
        const char *shortest;
    } cases[] = {
        {25, "25.00", "25"},         {5.5, "05.50", "5.5"},     {35.5, "35.50", "35.5"},
        {-5, "-05.00", "-5"},        {0, "00.00", "0"},         {1535, "1535.00", "1535"},
        {-0.03, "-00.03", "-0.03"},  {50.45, "50.45", "50.45"}, {99.999, "100.00", "99.999"},
        {-0.001, "00.00", "-0.001"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fixedTwo(c.value), c.fixed) << c.value;
        EXPECT_EQ(fixedTwoPercent(c.value), QString(c.fixed) + "%") << c.value;
        EXPECT_EQ(shortestNumber(c.value), c.shortest) << c.value;
    }
    const QDateTime dateTime(QDate(2024, 3, 1), QTime(9, 5, 7, 250));
    const Moment moment = Moment::of(dateTime);
    EXPECT_EQ(moment.date, "2024/03/01");
    EXPECT_EQ(moment.time, "09:05:07");
    EXPECT_EQ(moment.msecs, dateTime.toMSecsSinceEpoch());
    EXPECT_EQ(moment.second(), dateTime.toSecsSinceEpoch());
}

// A table keeps numbers; each row's texts are made from them as it is drawn,
// the UID of its run, the time to the second, and a clock outside what the
// table holds shows the nearest end rather than a wrapped date.
TEST(ReadingTableTest, RowsShowTheirReadingsFromNumbers)
{
    const QDateTime noon(QDate(2026, 5, 4), QTime(12, 30, 15, 900));
    const Moment beforeEpoch = Moment::of(QDateTime::fromSecsSinceEpoch(-86400));
    const Moment farFuture = Moment::of(QDateTime(QDate(2200, 1, 1), QTime(0, 0)));
    ReadingTable table;
    table.appendRolling("E004A", TableReading::of(Moment::of(noon), 25.125, 50.5, true), 3);
    table.appendRolling("e004a", TableReading::of(Moment::of(noon.addSecs(1)), -5, 0, false), 3);
    table.appendRolling("e004a", TableReading::of(beforeEpoch, 1, 2, true), 3);
    EXPECT_EQ(table.appendRolling("e004a", TableReading::of(farFuture, 3, 4, true), 3), 1);

    ASSERT_EQ(table.size(), 3u);
    const ReadingRow first = table.row(0);
    EXPECT_EQ(first.uid, "e004a");
    EXPECT_EQ(first.date, "2026/05/04");
    EXPECT_EQ(first.time, "12:30:16");
    EXPECT_EQ(first.temperatureText, "-5.00");
    EXPECT_EQ(first.humidityText, "") << "no humidity, an empty column";
    EXPECT_EQ(first.second, noon.toSecsSinceEpoch() + 1);
    EXPECT_EQ(table.row(1).second, 0);
    EXPECT_EQ(table.row(1).humidityText, "2.00%");
    EXPECT_EQ(table.row(2).second, qint64(UINT32_MAX));
    EXPECT_EQ(table.second(2), qint64(UINT32_MAX));

    table.dropFirst(2);
    EXPECT_EQ(table.row(0).temperatureText, "3.00");
    EXPECT_EQ(table.row(0).uid, "e004a");
}

// A value's text as a table showed it when it kept each value as a float.
QString floatText(double value) { return QString::asprintf("%3.2f", double(float(value))); }

// Rows keep their values in less room than a float, yet every text stays as
// it was: halves, values just below them, "-0.00", values a reader may send
// far outside the usual range, and ones that are no number at all.
TEST(ReadingTableTest, ShowsEveryValueAsBefore)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {25.125, "25.13"},      {-25.125, "-25.13"},
        {0.125, "0.13"},        {-0.005, "-0.00"},
        {0.005, "0.00"},        {0, "0.00"},
        {-0.0, "0.00"},         {-0.001, "-0.00"},
        {99.995, "100.00"},     {1.005, "1.00"},
        {-40, "-40.00"},        {327.66, "327.66"},
        {327.67, "327.67"},     {327.675, "327.67"},
        {327.68, "327.68"},     {-327.66, "-327.66"},
        {-327.67, "-327.67"},   {-327.68, "-327.68"},
        {500.25, "500.25"},     {-400, "-400.00"},
        {-9375.25, "-9375.25"}, {2.5e10, "24999999488.00"},
        {inf, "inf"},           {-inf, "-inf"},
        {nan, "nan"},
    };
    ReadingTable table;
    const Moment now = Moment::of(QDateTime(QDate(2026, 5, 4), QTime(12, 0)));
    for (const auto &c : cases)
        table.appendRolling("A", TableReading::of(now, c.value, c.value, true), 100);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReadingRow row = table.row(i);
        EXPECT_EQ(row.temperatureText, cases[i].text) << cases[i].value;
        EXPECT_EQ(row.temperatureText, floatText(cases[i].value)) << cases[i].value;
        const QString humidity = std::isnan(cases[i].value) ? QString() : QString(cases[i].text) + "%";
        EXPECT_EQ(row.humidityText, humidity) << cases[i].value;
    }

    // Hundredths and the halves between them across and past the range a row
    // keeps within itself, the two columns apart, while the oldest rows go:
    // each row, new or about to go, still shows its own values.
    constexpr int kRows = 5;
    std::vector<double> values;
    for (int i = -33000; i <= 33000; i += 1)
        values.push_back(i / 100.0);
    for (int i = -33005; i <= 33005; i += 10)
        values.push_back(i / 1000.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double humidity = values[values.size() - 1 - i];
        table.appendRolling("A", TableReading::of(now, values[i], humidity, i % 7 != 0), kRows);
        const ReadingRow newest = table.row(kRows - 1);
        ASSERT_EQ(newest.temperatureText, floatText(values[i])) << values[i];
        ASSERT_EQ(newest.humidityText, i % 7 != 0 ? floatText(humidity) + "%" : QString()) << humidity;
        if (i >= kRows - 1) {
            ASSERT_EQ(table.row(0).temperatureText, floatText(values[i + 1 - kRows])) << i;
        }
    }
}

TEST(PointSeriesTest, CapacityDropsTheOldestPoints)
{
    PointSeries series("s", 3);
    const quint64 start = series.revision();
    for (int i = 0; i < 5; ++i)
        series.append(i, i * 10);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series.points().front(), QPointF(2, 20));
    EXPECT_EQ(series.points().back(), QPointF(4, 40));
    EXPECT_GT(series.revision(), start);
    const quint64 before = series.revision();
    series.setTitle(series.title());
    PointSeries().removeFirst();
    EXPECT_EQ(series.revision(), before) << "no change, no new revision";
}

// Windows redraw a title only on a new revision, so a title kept as numbers
// must bump it exactly when its text would change.
TEST(PointSeriesTest, TitlesKeptAsNumbersReviseWhenTheirTextChanges)
{
    PointSeries line;
    const ExtremesTitle first{QStringLiteral("Tank1"), Quantity::Humidity, Extremes{50.45, 55, true}};
    line.setTitle(first);
    EXPECT_EQ(line.title(), "Tank1  Min:50.45%  Max:55.00%");
    quint64 before = line.revision();
    line.setTitle(first);
    EXPECT_EQ(line.revision(), before) << "the same numbers again";
    ExtremesTitle higher = first;
    higher.extremes.include(56.125);
    line.setTitle(higher);
    EXPECT_GT(line.revision(), before);
    EXPECT_EQ(line.title(), "Tank1  Min:50.45%  Max:56.13%");
    before = line.revision();
    line.setTitle(QStringLiteral("Tank1"));
    EXPECT_GT(line.revision(), before);
    EXPECT_EQ(line.title(), "Tank1");

    ChartModel chart;
    const ReadingTitle reading{QStringLiteral("Tank1"),
                               Moment{0, QStringLiteral("2024/03/01"), QStringLiteral("10:00:01")},
                               Quantity::Temperature, -5, Extremes{-5, 26, true}};
    chart.setTitle(reading);
    EXPECT_EQ(chart.title(), "Tank1 2024/03/01 10:00:01   [-05.00]     [-05.00][26.00]");
    before = chart.revision();
    chart.setTitle(reading);
    EXPECT_EQ(chart.revision(), before) << "the same reading again";
    ReadingTitle later = reading;
    later.now.time = QStringLiteral("10:00:02");
    chart.setTitle(later);
    EXPECT_GT(chart.revision(), before);
    EXPECT_EQ(chart.title(), "Tank1 2024/03/01 10:00:02   [-05.00]     [-05.00][26.00]");
    before = chart.revision();
    chart.setTitle(QString());
    EXPECT_GT(chart.revision(), before);
    EXPECT_TRUE(chart.title().isEmpty());
}

// Points as a series keeps them: x in whole milliseconds, y as a float.
QList<QPointF> kept(const std::vector<QPointF> &points)
{
    QList<QPointF> list;
    for (const QPointF &p : points)
        list.append(QPointF(double(std::llround(p.x())), double(float(p.y()))));
    return list;
}

QList<QPointF> pointsOf(const PointSeries &series)
{
    const PointSeries::Points points = series.points();
    return QList<QPointF>(points.begin(), points.end());
}

TEST(PointSeriesTest, GivesBackEveryPointAsAppendedWhileTheOldestGo)
{
    const double now = 1.7e12;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Steady, uneven, backwards and huge steps; y unchanged, in hundredths,
    // not in hundredths, negative zero, NaN and back.
    const std::vector<QPointF> points = {
        {now, 25.13},        {now + 5000, 25.13}, {now + 10000, 25.2},  {now + 15001, -40},
        {now + 14000, -0.0}, {now + 14000, 0},    {now + 2e9, 1.0 / 3}, {0, 1535.99},
        {-86400000, 2.5e10}, {now, nan},          {now + 1, 25.13},     {now + 2, -9375.25},
        {now + 3, 1e-30},    {now + 4, 99.99},    {now + 4.6, 99.999},  {now + 5, -0.01},
    };
    PointSeries series("s");
    for (const QPointF &p : points)
        series.append(p.x(), p.y());
    const QList<QPointF> expected = kept(points);
    const auto same = [](const QList<QPointF> &a, const QList<QPointF> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const bool bothNan = std::isnan(a[i].y()) && std::isnan(b[i].y());
            if (a[i].x() != b[i].x()
                || (!bothNan && (a[i].y() != b[i].y() || std::signbit(a[i].y()) != std::signbit(b[i].y()))))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(same(pointsOf(series), expected));
    EXPECT_EQ(series.points().back(), expected.back());

    for (qsizetype dropped = 1; dropped < expected.size(); ++dropped) {
        series.removeFirst();
        ASSERT_TRUE(same(pointsOf(series), expected.mid(dropped))) << dropped << " dropped";
        ASSERT_EQ(series.points().front().x(), expected[dropped].x());
    }
    series.removeFirst();
    EXPECT_TRUE(series.isEmpty());
    series.append(now, 20);
    EXPECT_EQ(pointsOf(series), (QList<QPointF>{{now, 20}}));
}

TEST(PointSeriesTest, ACappedSeriesKeepsItsLatestPointsAsTheirSizesChange)
{
    // Steady values (a byte a point) until the cap, then changes of every
    // size, so the stored bytes wrap around and outgrow their block.
    const double now = 1.7e12;
    std::vector<QPointF> points;
    for (int i = 0; i < 400; ++i)
        points.push_back({now + 5000.0 * i, i < 60 ? 20.0 : (i % 3 == 0 ? i * 0.001 : (i % 7) * 113.37 - 40)});
    const qsizetype cap = 40;
    PointSeries series("s", cap);
    const QList<QPointF> expected = kept(points);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        series.append(points[size_t(i)].x(), points[size_t(i)].y());
        const qsizetype first = std::max<qsizetype>(0, i + 1 - cap);
        ASSERT_EQ(pointsOf(series), expected.mid(first, i + 1 - first)) << i;
    }
}

TEST(RingTest, KeepsItsOrderAndItsBlockWhileItSlides)
{
    Ring<int> ring;
    std::deque<int> model;
    const auto same = [&] {
        if (ring.size() != model.size())
            return false;
        for (size_t i = 0; i < model.size(); ++i)
            if (ring[i] != model[i])
                return false;
        return true;
    };
    int next = 0;
    const auto push = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            ring.pushBack(next);
            model.push_back(next);
        }
    };
    const auto pop = [&](size_t count) {
        ring.popFront(count);
        model.erase(model.begin(), model.begin() + std::ptrdiff_t(std::min(count, model.size())));
    };
    push(1000);
    const size_t settled = ring.capacity();
    EXPECT_LE(settled, 1000u + 1000u / 8) << "little left unused";
    for (int i = 0; i < 10'000; ++i) {
        pop(1);
        push(1);
    }
    EXPECT_TRUE(same());
    EXPECT_EQ(ring.capacity(), settled) << "a queue at its length takes no new block";

    // Grown while wrapped around: the order holds.
    pop(30);
    push(300);
    EXPECT_TRUE(same());
    EXPECT_GT(ring.capacity(), settled);
    auto at = ring.cbegin();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(*at++, model[size_t(i)]);
    EXPECT_EQ(at.index(), 5u);

    pop(2000);
    EXPECT_TRUE(ring.empty());
    push(3);
    EXPECT_TRUE(same());
    ring.clear();
    EXPECT_EQ(ring.capacity(), 0u);
}

TEST(PointSeriesTest, AFollowerShowsItsYAtItsLeadersX)
{
    // A limit line along a value line, both bounded, the limit moved twice.
    PointSeries values("v", 4), limit("l", 4), alone("a", 4);
    limit.followX(values);
    const double limits[] = {20, 20, 20, 25, 25, 20, 20};
    for (int i = 0; i < 7; ++i) {
        const double x = 1.7e12 + i * 1000 + (i % 3) * 7;
        limit.append(x, limits[i]);
        alone.append(x, limits[i]);
        values.append(x, 21 + i);
        ASSERT_EQ(pointsOf(limit), pointsOf(alone)) << i;
        ASSERT_EQ(limit.points().back(), alone.points().back());
    }
    limit.removeFirst();
    values.removeFirst();
    EXPECT_EQ(pointsOf(limit), pointsOf(alone).mid(1));
    limit.clear();
    values.clear();
    EXPECT_TRUE(pointsOf(limit).isEmpty());
}

std::deque<QPointF> wave(int count)
{
    std::deque<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(i, (i * 37) % 101 - 50.0);
    return points;
}

TEST(DecimateTest, KeepsEveryPointThatFits)
{
    const auto points = wave(300);
    const QList<QPointF> copy = decimate(points, 300);
    EXPECT_EQ(copy, QList<QPointF>(points.begin(), points.end()));
    EXPECT_TRUE(decimate({}, 100).isEmpty());
}

TEST(DecimateTest, KeepsFirstLowestHighestAndLastOfEveryColumn)
{
    const int columns = 50;
    const auto points = wave(10000);
    const QList<QPointF> drawn = decimate(points, columns);
    EXPECT_LE(drawn.size(), columns * 4);
    EXPECT_EQ(drawn.front(), points.front());
    EXPECT_EQ(drawn.back(), points.back());
    for (int i = 1; i < drawn.size(); ++i)
        ASSERT_LT(drawn[i - 1].x(), drawn[i].x()) << "order kept, no duplicates";

    // Per column the drawn points span the same values as all points.
    const double span = points.back().x() - points.front().x();
    const auto columnOf = [&](const QPointF &p) { return std::min(columns - 1, int(p.x() / span * columns)); };
    std::vector<double> lowest(columns, 1e9), highest(columns, -1e9), drawnLowest(columns, 1e9),
        drawnHighest(columns, -1e9);
    for (const QPointF &p : points) {
        lowest[columnOf(p)] = std::min(lowest[columnOf(p)], p.y());
        highest[columnOf(p)] = std::max(highest[columnOf(p)], p.y());
    }
    for (const QPointF &p : drawn) {
        drawnLowest[columnOf(p)] = std::min(drawnLowest[columnOf(p)], p.y());
        drawnHighest[columnOf(p)] = std::max(drawnHighest[columnOf(p)], p.y());
    }
    EXPECT_EQ(drawnLowest, lowest);
    EXPECT_EQ(drawnHighest, highest);
}

TEST(DecimateTest, PointsAtOneMomentFormOneColumn)
{
    std::deque<QPointF> points;
    for (double y : {3.0, -1.0, 7.0, 2.0, 5.0})
        points.emplace_back(1000, y);
    EXPECT_EQ(decimate(points, 2), (QList<QPointF>{{1000, 3}, {1000, -1}, {1000, 7}, {1000, 5}}));
}

} // namespace
} // namespace plova
