/*
 * Exercises LiveCharts, the shared temperature and humidity charts of a run, through a fixture
 * that feeds it as the monitor loop does. select() gives a tag a slot and its tracks. feed()
 * counts a reading, updates the charts, and records it in the tag's table and line. The tests
 * cover the axis, titles and alarms after a first reading, values at or below zero being passed
 * over, trimming to maxRecordCount across tags, releasing tracks, and the case-insensitive
 * TagSlots with its capacity. AlarmFlags stands in for the main window's alarm flags.
 */
#include "monitor/LiveCharts.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <array>

namespace plova {
namespace {

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0, 0));

Moment at(const QDateTime &dateTime) { return Moment::of(dateTime); }

// The main window's flags as the live charts see them.
class AlarmFlags : public LimitAlarms
{
public:
    // An acknowledged side stays down until reset(), which is what lets the acknowledgement test
    // see a later reading fail to re-raise.
    void raiseAlarm(Quantity quantity, LimitSide side) override
    {
        if (!acknowledged[index(quantity, side)])
            alarm[index(quantity, side)] = true;
    }
    bool isAlarmed(Quantity quantity, LimitSide side) const override { return alarm[index(quantity, side)]; }
    void acknowledge(Quantity quantity, LimitSide side)
    {
        alarm[index(quantity, side)] = false;
        acknowledged[index(quantity, side)] = true;
    }
    void reset() { alarm = acknowledged = {}; }

    std::array<bool, 4> alarm{};
    std::array<bool, 4> acknowledged{};

private:
    // Packs quantity and side into one of the four slots of the flag arrays.
    static int index(Quantity quantity, LimitSide side) { return int(quantity) * 2 + int(side); }
};

class LiveChartsTest : public ::testing::Test
{
protected:
    // Each test starts inside a loop, as the monitor loop starts the charts before its first
    // reading.
    void SetUp() override { charts.startLoop(); }

    int select(const QString &uid, const QString &name)
    {
        // add() returns the slot index. The tracks are created on that slot, so line() and table()
        // can reach them through find().
        const int slot = tags.add(uid, name);
        charts.createTracks(tags.at(slot));
        return slot;
    }

    // An accepted report as the loop hands it to the charts.
    void feed(const QString &uid, double temperature, double humidity, const QDateTime &when)
    {
        const Moment now = at(when);
        const QString name = tags.at(tags.find(uid)).name;
        // Same order as the loop: count, then the shared chart update, then the per-tag record.
        // The last argument passed to TableReading::of says whether the humidity is above 0.
        charts.countReading(temperature, humidity);
        charts.update(temperature, humidity, name, now);
        charts.record(tags, uid, name, temperature, humidity,
                      TableReading::of(now, temperature, humidity, humidity > 0), now);
    }

    const PointSeries &line(const QString &uid, Quantity quantity)
    {
        return *tags.at(tags.find(uid)).track(quantity)->series;
    }
    const ReadingTable &table(const QString &uid, Quantity quantity)
    {
        return tags.at(tags.find(uid)).track(quantity)->table;
    }

    MonitorSettings settings;
    AlarmFlags alarms;
    LiveCharts charts{settings, alarms};
    TagSlots tags;
};

struct FirstReadingCase
{
    Quantity quantity;
    double value;
    double axisMin, axisMax;
    bool lowAlarm, highAlarm;
    QString titleTail; // after "Tank1 2024/03/01 10:00:00   ["
};

class FirstReadingTest : public LiveChartsTest, public ::testing::WithParamInterface<FirstReadingCase>
{};

TEST_P(FirstReadingTest, SetsExtremesAxisAlarmAndTitles)
{
    const FirstReadingCase &c = GetParam();
    select("E00401000000AB01", "Tank1");
    const bool temperature = c.quantity == Quantity::Temperature;
    // Only the quantity under test takes the case's value. The other gets 22 for temperature or 0
    // for humidity, and 0 counts as no reading.
    feed("E00401000000AB01", temperature ? c.value : 22, temperature ? 0 : c.value, kStart);

    const ChartModel &chart = charts.chart(c.quantity);
    EXPECT_EQ(charts.runExtremes(c.quantity).lowest, c.value);
    EXPECT_EQ(charts.runExtremes(c.quantity).highest, c.value);
    // Inside the bars the axis sits one past each limit, 19..31. Beyond a bar it follows the
    // value: 35.5 gives a maximum of 36, 15.5 gives a minimum of 14, and humidity 72.3 gives 73.
    EXPECT_EQ(chart.axisMin(), c.axisMin);
    EXPECT_EQ(chart.axisMax(), c.axisMax);
    // The value is shown with two decimals and at least two integer digits, so 5 becomes 05.00.
    // Within the limits the run's minimum and maximum follow in brackets; past a limit, the
    // crossed side and its value follow instead.
    EXPECT_EQ(chart.title(), "Tank1 2024/03/01 10:00:00   [" + c.titleTail);
    EXPECT_EQ(alarms.isAlarmed(c.quantity, LimitSide::Low), c.lowAlarm);
    EXPECT_EQ(alarms.isAlarmed(c.quantity, LimitSide::High), c.highAlarm);
    const QString v = chartNumber(c.quantity, c.value);
    EXPECT_EQ(line("E00401000000AB01", c.quantity).title(), "Tank1  Min:" + v + "  Max:" + v);
    EXPECT_EQ(line("E00401000000AB01", c.quantity).size(), 1u);
    // The limit lines start at the limits in force for the quantity.
    EXPECT_EQ(chart.limitLow().points().front().y(), limitsOf(settings, c.quantity).low);
    EXPECT_EQ(chart.limitHigh().points().front().y(), limitsOf(settings, c.quantity).high);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstReadingTest,
    ::testing::Values(FirstReadingCase{Quantity::Temperature, 25, 19, 31, false, false, "25.00]     [25.00][25.00]"},
                      FirstReadingCase{Quantity::Temperature, 35.5, 19, 36, false, true, "35.50]     Max:35.50"},
                      FirstReadingCase{Quantity::Temperature, 15.5, 14, 31, true, false, "15.50]     Min:15.50"},
                      FirstReadingCase{Quantity::Temperature, 5, 4, 31, true, false, "05.00]     Min:05.00"},
                      FirstReadingCase{Quantity::Humidity, 50.45, 39, 61, false, false, "50.45%]     [50.45%][50.45%]"},
                      FirstReadingCase{Quantity::Humidity, 72.3, 39, 73, false, true, "72.30%]     Max:72.30%"}));

TEST_F(LiveChartsTest, ValuesAtOrBelowZeroLeaveTheChartsAlone)
{
    select("A1", "Tank1");
    feed("A1", 25, 50, kStart);
    const QString temperatureTitle = charts.chart(Quantity::Temperature).title();
    for (double value : {0.0, -5.0}) {
        // Zero and then -5 are fed to both quantities. Neither is counted, charted, tabled or
        // alarmed; the title stays, and the tag's lowest temperature stays 25.
        feed("A1", value, value, kStart.addSecs(1));
        for (Quantity quantity : kQuantities) {
            EXPECT_EQ(charts.count(quantity), 1);
            EXPECT_EQ(line("A1", quantity).size(), 1u);
            EXPECT_EQ(table("A1", quantity).size(), 1u);
            EXPECT_EQ(charts.chart(quantity).limitLow().size(), 1u);
            EXPECT_EQ(charts.runExtremes(quantity).lowest, quantity == Quantity::Temperature ? 25 : 50);
            EXPECT_FALSE(alarms.isAlarmed(quantity, LimitSide::Low));
        }
        EXPECT_EQ(charts.chart(Quantity::Temperature).title(), temperatureTitle);
        EXPECT_EQ(tags.at(0).temperatureExtremes.lowest, 25);
    }
}

TEST_F(LiveChartsTest, AxisOnlyWidensAndTitleReturnsToExtremesOnceAcknowledged)
{
    select("A1", "Tank1");
    // 35.5 crosses the high bar, widens the axis to 36 and raises the alarm. The 25 after it does
    // not narrow the axis back.
    feed("A1", 35.5, 0, kStart);
    feed("A1", 25, 0, kStart.addSecs(1));
    const ChartModel &chart = charts.chart(Quantity::Temperature);
    EXPECT_EQ(chart.axisMax(), 36);
    EXPECT_TRUE(alarms.isAlarmed(Quantity::Temperature, LimitSide::High));
    // The raised alarm keeps the crossed limit's title until acknowledged.
    EXPECT_EQ(chart.title(), "Tank1 2024/03/01 10:00:00   [35.50]     Max:35.50");

    alarms.acknowledge(Quantity::Temperature, LimitSide::High);
    // Once acknowledged, 40 raises nothing, and the title returns to the run's extremes 25 and 40.
    // The axis widens again, to 41.
    feed("A1", 40, 0, kStart.addSecs(2));
    EXPECT_FALSE(alarms.isAlarmed(Quantity::Temperature, LimitSide::High));
    EXPECT_EQ(chart.title(), "Tank1 2024/03/01 10:00:02   [40.00]     [25.00][40.00]");
    EXPECT_EQ(chart.axisMax(), 41);
    EXPECT_EQ(line("A1", Quantity::Temperature).title(), "Tank1  Min:25.00  Max:40.00");

    // The next loop starts over: axis at the limits, alarms can rise again.
    charts.startLoop();
    alarms.reset();
    // startLoop puts the axis back at one past the high bar, 31, and empties the title.
    EXPECT_EQ(chart.axisMax(), 31);
    EXPECT_EQ(chart.title(), "");
    feed("A1", 40, 0, kStart.addSecs(3));
    EXPECT_TRUE(alarms.isAlarmed(Quantity::Temperature, LimitSide::High));
}

TEST_F(LiveChartsTest, TheReadingAfterTheMaxRecordCountDropsTheOldest)
{
    // Fifty readings fill the table. The fifty-first drops the oldest, from second 0, out of the
    // table, the tag's line and both limit lines, so the count stays 50.
    settings.maxRecordCount = 50;
    select("A1", "Tank1");
    for (int i = 0; i < 50; ++i)
        feed("A1", 20 + i * 0.1, 0, kStart.addSecs(i));
    ASSERT_EQ(table("A1", Quantity::Temperature).size(), 50u);
    ASSERT_EQ(line("A1", Quantity::Temperature).size(), 50u);

    feed("A1", 30, 0, kStart.addSecs(50));
    const ReadingTable &rows = table("A1", Quantity::Temperature);
    const ChartModel &chart = charts.chart(Quantity::Temperature);
    EXPECT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.row(0).time, "10:00:01");
    EXPECT_EQ(rows.row(49).time, "10:00:50");
    EXPECT_EQ(rows.row(49).temperatureText, "30.00");
    EXPECT_EQ(charts.count(Quantity::Temperature), 50);
    const double secondReading = double(kStart.addSecs(1).toMSecsSinceEpoch());
    for (const PointSeries *series : {&line("A1", Quantity::Temperature), &chart.limitLow(), &chart.limitHigh()}) {
        EXPECT_EQ(series->size(), 50u);
        EXPECT_EQ(series->points().front().x(), secondReading);
    }
}

TEST_F(LiveChartsTest, ReadingsOfTheOldestSecondGoTogetherWhicheverTagHoldsThem)
{
    settings.maxRecordCount = 50;
    select("A1", "Tank1");
    select("B2", "Tank2");
    // A1 has two readings in second 0, at 0 ms and 400 ms. B2 then fills seconds 1 to 48, which
    // makes 50 readings.
    feed("A1", 21, 0, kStart);
    feed("A1", 22, 0, kStart.addMSecs(400));
    for (int i = 1; i <= 48; ++i)
        feed("B2", 25, 0, kStart.addSecs(i));
    ASSERT_EQ(charts.count(Quantity::Temperature), 50);

    // The fifty-first reading drops every reading of the oldest second, both of A1's, so 49 remain
    // rather than 50.
    feed("B2", 26, 0, kStart.addSecs(49));
    EXPECT_TRUE(table("A1", Quantity::Temperature).isEmpty());
    EXPECT_TRUE(line("A1", Quantity::Temperature).isEmpty());
    EXPECT_EQ(table("B2", Quantity::Temperature).size(), 49u);
    EXPECT_EQ(charts.count(Quantity::Temperature), 49);
    EXPECT_EQ(charts.chart(Quantity::Temperature).limitLow().size(), 49u);
    // The tag's extremes of the loop keep what the trim dropped.
    EXPECT_EQ(tags.at(0).temperatureExtremes.lowest, 21);
}

TEST_F(LiveChartsTest, ALowerMaxRecordCountRollsEveryTableDownToIt)
{
    select("A1", "Tank1");
    for (int i = 0; i < 80; ++i)
        feed("A1", 25, 0, kStart.addSecs(i));
    // Lowered between readings, the limit takes effect at the next reading: 81 rows become 50 in
    // one step.
    settings.maxRecordCount = 50;
    feed("A1", 26, 0, kStart.addSecs(80));
    const ReadingTable &rows = table("A1", Quantity::Temperature);
    EXPECT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.row(49).temperatureText, "26.00");
    EXPECT_EQ(line("A1", Quantity::Temperature).size(), rows.size());
    EXPECT_EQ(line("A1", Quantity::Temperature).points().back().y(), 26);
}

TEST_F(LiveChartsTest, ClearReleasesLinesAndExtremesButKeepsTheSelection)
{
    // Selected in lower case and fed in upper case, so UIDs are matched without regard to case.
    select("e00401000000ab01", "Tank1");
    feed("E00401000000AB01", 25, 50, kStart);
    // trackSlot gives the tag's slot, 0, while its tracks exist, and -1 after release.
    EXPECT_EQ(tags.trackSlot("E00401000000AB01", Quantity::Humidity), 0);

    charts.releaseTracks(tags);
    EXPECT_TRUE(charts.chart(Quantity::Temperature).series().empty());
    EXPECT_TRUE(charts.chart(Quantity::Humidity).series().empty());
    EXPECT_EQ(tags.trackSlot("E00401000000AB01", Quantity::Temperature), -1);
    EXPECT_EQ(tags.at(0).temperatureExtremes.lowest, Extremes::kLowestStart);
    EXPECT_EQ(tags.find("E00401000000AB01"), 0);
    feed("E00401000000AB01", 26, 0, kStart.addSecs(1)); // no line left to feed: nothing breaks
    // The reading is still counted: one before the release plus this one make 2.
    EXPECT_EQ(charts.count(Quantity::Temperature), 2);
}

TEST(TagSlotsTest, FindsUidsWithoutCaseAndStopsAtItsCapacity)
{
    TagSlots tags;
    // The same UID in other case is refused with -1, and the first name is kept.
    EXPECT_EQ(tags.add("e004abcd00000001", "first"), 0);
    EXPECT_EQ(tags.add("E004ABCD00000001", "second"), -1);
    EXPECT_EQ(tags.at(tags.find("E004abcd00000001")).name, "first");
    for (int i = 1; i < TagSlots::kCapacity; ++i)
        ASSERT_EQ(tags.add(QString::number(i), "t"), i);
    // Once kCapacity slots are taken, add returns -1 and the size stays at capacity.
    EXPECT_EQ(tags.add("one too many", "t"), -1);
    EXPECT_EQ(tags.size(), TagSlots::kCapacity);
}

} // namespace
} // namespace plova
