#include "ChartText.h"
#include "Decimate.h"
#include "PointSeries.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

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
