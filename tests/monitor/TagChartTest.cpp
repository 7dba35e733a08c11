/*
 * Tests a tag's chart window fed readings the way the loop feeds it: limit axes and caption after
 * preparing, a reading table capped by maxRecordCount, alarm marks, messages and blinking,
 * confirmation, closing and return, and the point cap on every line. The fixture shares one
 * MonitorSettings between prepareForLoop in SetUp and every addReading, so a test that changes
 * settings does so after preparing and the change takes effect on the next feed. Reading times
 * come from TankReadings' start plus the given second. Each test expects addReading to return true
 * on the first reading beyond a limit and on the reading that brings a closed window back.
 */
#include "monitor/TagChart.h"
#include "support/TankReadings.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

// Taken from a default TankReadings so that expected point x values use the same start as the
// fixture's readings.
const QDateTime kStart = test::TankReadings().start;

// A tag chart fed the way the loop feeds it: the tag's extremes grow with
// every value above 0 before the window sees the reading.
class TagChartTest : public ::testing::Test
{
protected:
    void SetUp() override { chart.prepareForLoop(settings); }

    // A humidity of 0 counts as no reading, so feed(t, 0, s) exercises temperature alone.
    bool feed(double temperature, double humidity, int second)
    {
        return chart.addReading(tank.at(temperature, humidity, second), settings);
    }

    TagChartSide &temperature() { return chart.side(Quantity::Temperature); }
    TagChartSide &humidity() { return chart.side(Quantity::Humidity); }

    MonitorSettings settings;
    TagChart chart{"Tank1", "E00401000000AB01"};
    test::TankReadings tank;
};

TEST_F(TagChartTest, PreparedWindowShowsTheLimitsAndTheTagName)
{
    EXPECT_EQ(chart.caption(), "Tank1 [E00401000000AB01]");
    // Default limits 20..30 and 40..60 give axes one unit wider on each side.
    EXPECT_EQ(temperature().chart.axisMin(), 19);
    EXPECT_EQ(temperature().chart.axisMax(), 31);
    EXPECT_EQ(humidity().chart.axisMin(), 39);
    EXPECT_EQ(humidity().chart.axisMax(), 61);
    EXPECT_EQ(temperature().values->title(), "Tank1");
    // Before any reading the minimum shows as "0".
    EXPECT_EQ(temperature().minText(), "0");
    EXPECT_EQ(chart.activePage(), TagChartPage::Data);
}

TEST_F(TagChartTest, TableKeepsTheLatestRowsNumberedFromOne)
{
    settings.maxRecordCount = 50;
    // Sixty readings 20.01..20.60 with a cap of 50 keep readings 11..60: row 0 is 20.11 and row 49
    // is 20.60 at second 60, shown as 10:01:00.
    for (int i = 1; i <= 60; ++i)
        feed(20 + i * 0.01, 0, i);
    const ReadingTable &table = chart.table();
    ASSERT_EQ(table.size(), 50u);
    EXPECT_EQ(table.row(0).temperatureText, "20.11");
    EXPECT_EQ(table.row(49).temperatureText, "20.60");
    EXPECT_EQ(table.row(49).time, "10:01:00");
    EXPECT_EQ(table.row(49).uid, "E00401000000AB01");

    // Raising the cap lets the table grow past the old 50 instead of dropping the oldest row.
    settings.maxRecordCount = 60;
    feed(25, 0, 61);
    EXPECT_EQ(chart.table().size(), 51u);
}

TEST_F(TagChartTest, ReadingInsideTheLimitsRaisesNothing)
{
    EXPECT_FALSE(feed(25, 50.45, 0));
    EXPECT_FALSE(feed(26, 55, 1));
    EXPECT_FALSE(chart.blinkTimerOn());
    EXPECT_FALSE(chart.blinkTick());
    for (Quantity quantity : kQuantities) {
        EXPECT_EQ(chart.side(quantity).message, "");
        EXPECT_FALSE(chart.side(quantity).low.alarm);
        EXPECT_FALSE(chart.side(quantity).high.alarm);
    }
    EXPECT_EQ(temperature().minText(), "25");
    EXPECT_EQ(temperature().maxText(), "26");
    EXPECT_EQ(temperature().values->title(), "Tank1  Min:25.00  Max:26.00");
    // The title carries the name, the latest reading's time and value, then the minimum and
    // maximum.
    EXPECT_EQ(temperature().chart.title(), "Tank1 2024/03/01 10:00:01   [26.00]     [25.00][26.00]");
    EXPECT_EQ(humidity().chart.title(), "Tank1 2024/03/01 10:00:01   [55.00%]     [50.45%][55.00%]");
    EXPECT_EQ(humidity().values->size(), 2u);
    EXPECT_EQ(humidity().chart.limitHigh().points().back().y(), 60);
    EXPECT_EQ(temperature().chart.axisMin(), 19);
}

TEST_F(TagChartTest, LowAlarmBlinksOnItsPageUntilConfirmed)
{
    // The axis minimum follows the lowest value: 15.5 gives 14 here, and 14.25 gives 13 below.
    EXPECT_TRUE(feed(15.5, 0, 0));
    EXPECT_TRUE(chart.blinkTimerOn());
    EXPECT_TRUE(temperature().low.alarm);
    EXPECT_EQ(temperature().message, "Min :15.5 2024/03/01 10:00:00");
    EXPECT_EQ(temperature().chart.axisMin(), 14);

    // A later, lower reading keeps the first message while unconfirmed.
    EXPECT_FALSE(feed(14.25, 0, 5));
    EXPECT_EQ(temperature().message, "Min :15.5 2024/03/01 10:00:00");
    EXPECT_EQ(temperature().minText(), "14.25");
    EXPECT_EQ(temperature().chart.axisMin(), 13);

    // The first tick moves to the alarm's page, hides the value and reds the message; later ticks
    // toggle both back and forth.
    ASSERT_TRUE(chart.blinkTick());
    EXPECT_EQ(chart.activePage(), TagChartPage::Temperature);
    EXPECT_TRUE(temperature().low.valueHidden);
    EXPECT_TRUE(temperature().messageRed);
    ASSERT_TRUE(chart.blinkTick());
    EXPECT_FALSE(temperature().low.valueHidden);
    EXPECT_FALSE(temperature().messageRed);
    ASSERT_TRUE(chart.blinkTick());

    chart.confirm(Quantity::Temperature, LimitSide::Low);
    EXPECT_TRUE(temperature().low.confirmed);
    EXPECT_FALSE(temperature().low.alarm);
    EXPECT_FALSE(temperature().low.valueHidden);

    // Confirmed: a new lower value refreshes the message and shows steadily.
    EXPECT_FALSE(feed(12, 0, 9));
    EXPECT_TRUE(temperature().low.alarm);
    EXPECT_EQ(temperature().message, "Min :12 2024/03/01 10:00:09");
    EXPECT_EQ(temperature().minText(), "12");
    chart.setActivePage(TagChartPage::Data);
    EXPECT_FALSE(chart.blinkTick());
    EXPECT_FALSE(temperature().low.valueHidden);
    EXPECT_FALSE(temperature().messageRed);
    EXPECT_EQ(chart.activePage(), TagChartPage::Data);
}

TEST_F(TagChartTest, ConfirmWithoutAnAlarmDoesNothing)
{
    feed(25, 0, 0);
    chart.confirm(Quantity::Temperature, LimitSide::High);
    EXPECT_FALSE(temperature().high.confirmed);
    // Since nothing was confirmed, the first reading beyond the high limit still returns true.
    EXPECT_TRUE(feed(31, 0, 1));
}

TEST_F(TagChartTest, EachPageIsSwitchedToOnlyOnce)
{
    // The first tick moves to Temperature; once the user picks Humidity, later ticks leave the
    // page there.
    feed(35, 0, 0);
    chart.blinkTick();
    EXPECT_EQ(chart.activePage(), TagChartPage::Temperature);
    chart.setActivePage(TagChartPage::Humidity);
    EXPECT_TRUE(chart.blinkTick());
    EXPECT_EQ(chart.activePage(), TagChartPage::Humidity);

    // A humidity alarm next to the unconfirmed temperature alarm: both blink,
    // and the page moves to Humidity once.
    chart.setActivePage(TagChartPage::Data);
    // A new high humidity alarm moves the page to Humidity on the next tick while temperature
    // keeps blinking; after the user returns to Data the page stays.
    feed(35, 70, 1);
    EXPECT_EQ(humidity().message, "Max :70 2024/03/01 10:00:01");
    const bool temperatureHidden = temperature().high.valueHidden;
    EXPECT_TRUE(chart.blinkTick());
    EXPECT_EQ(chart.activePage(), TagChartPage::Humidity);
    EXPECT_NE(temperature().high.valueHidden, temperatureHidden);
    EXPECT_TRUE(humidity().high.valueHidden);
    chart.setActivePage(TagChartPage::Data);
    chart.blinkTick();
    EXPECT_EQ(chart.activePage(), TagChartPage::Data);
}

TEST_F(TagChartTest, NegativeTemperatureAddsOnlyATableRow)
{
    feed(25, 0, 0);
    // Without sub-zero temperatures -5 only adds a table row; lines, minimum and alarms keep their
    // earlier state.
    feed(-5, 0, 1);
    EXPECT_EQ(chart.table().size(), 2u);
    EXPECT_EQ(chart.table().row(1).temperatureText, "-5.00");
    EXPECT_EQ(temperature().values->size(), 1u);
    EXPECT_EQ(temperature().chart.limitLow().size(), 1u);
    EXPECT_EQ(temperature().minText(), "25");
    EXPECT_FALSE(temperature().low.alarm);
    EXPECT_FALSE(chart.blinkTimerOn());
}

TEST_F(TagChartTest, ClosedWindowReturnsWithTheNextReadingBeyondAnUnconfirmedLimit)
{
    feed(35, 0, 0);
    // Closing stops both timers but keeps the unconfirmed alarm mark.
    chart.shown();
    chart.closed();
    EXPECT_FALSE(chart.blinkTimerOn());
    EXPECT_FALSE(chart.followTimerOn());
    EXPECT_TRUE(temperature().high.alarm);

    // The tag's highest value is still beyond the limit, whatever the new
    // value is, so any reading brings the window back.
    EXPECT_TRUE(feed(25, 0, 1));
    EXPECT_TRUE(chart.blinkTimerOn());
    // The window is already back, so this reading returns false.
    EXPECT_FALSE(feed(25, 0, 2));
}

TEST_F(TagChartTest, LinesKeepTheLatestTenThousandPoints)
{
    // 10025 one-second readings; the cap drops the first 25, so each line's first point lies 25 s
    // after the start, in epoch milliseconds.
    const int extra = 25;
    for (int i = 0; i < int(TagChart::kMaxPoints) + extra; ++i)
        feed(25, 50, i);
    const double firstKept = double(kStart.addSecs(extra).toMSecsSinceEpoch());
    for (Quantity quantity : kQuantities) {
        const ChartModel &model = chart.side(quantity).chart;
        for (const PointSeries *line : std::initializer_list<const PointSeries *>{
                 chart.side(quantity).values, &model.limitLow(), &model.limitHigh()}) {
            EXPECT_EQ(line->size(), TagChart::kMaxPoints);
            EXPECT_EQ(line->points().front().x(), firstKept);
        }
    }
}

} // namespace
} // namespace plova
