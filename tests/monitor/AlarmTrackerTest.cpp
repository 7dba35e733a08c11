// The journal's limit events as a tag chart raises them: fed the way the
// loop feeds a chart window, and compared with the window's own alarm.
#include "monitor/AlarmTracker.h"
#include "monitor/TagChart.h"
#include "support/TankReadings.h"

#include <gtest/gtest.h>
#include <vector>

namespace plova {
namespace {

class RecordingSink : public AlarmSink
{
public:
    void publish(AlarmEvent event) override { events.push_back(std::move(event)); }
    // "raised high 31" per event, to compare whole sequences at a glance.
    QStringList summary() const
    {
        QStringList lines;
        for (const AlarmEvent &e : events)
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(alarmKindText(e.kind), alarmBoundText(e.bound),
                              e.value ? QString::number(*e.value) : QStringLiteral("-"),
                              e.uid.isEmpty() ? QStringLiteral("all") : e.name);
        return lines;
    }
    std::vector<AlarmEvent> events;
};

class AlarmTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { chart.prepareForLoop(limits, &tracker); }

    void feed(const std::vector<double> &temperatures, const std::vector<double> &humidities = {})
    {
        for (std::size_t i = 0; i < std::max(temperatures.size(), humidities.size()); ++i)
            chart.addReading(tank.at(i < temperatures.size() ? temperatures[i] : 0,
                                     i < humidities.size() ? humidities[i] : 0, second++),
                             limits);
    }

    MonitorSettings limits; // 20..30 degrees, 40..60 %
    AlarmSettings settings; // deadbands 0.5 degrees and 1 %
    RecordingSink sink;
    QDateTime now{QDate(2024, 3, 1), QTime(10, 0, 0), Qt::UTC};
    AlarmTracker tracker{limits, settings, sink, [this] { return now; }};
    TagChart chart{"Tank1", "E00401000000AB01"};
    test::TankReadings tank;
    int second = 0;
};

TEST_F(AlarmTrackerTest, EventSequencesFollowTheLimitsWithTheirDeadbands)
{
    const struct
    {
        const char *what;
        std::vector<double> temperatures, humidities;
        QStringList expected;
    } cases[] = {
        {"hovering at the high limit is raised once",
         {25, 30.2, 29.8, 30.3, 29.6, 30.1, 29.51},
         {},
         {"raised high 30.2 Tank1"}},
        {"back inside by the deadband clears, crossing again raises again",
         {25, 31, 29.6, 29.5, 29, 30.5},
         {},
         {"raised high 31 Tank1", "cleared high 29.5 Tank1", "raised high 30.5 Tank1"}},
        {"the low limit mirrors it",
         {21, 19.5, 20.4, 20.5, 19.9},
         {},
         {"raised low 19.5 Tank1", "cleared low 20.5 Tank1", "raised low 19.9 Tank1"}},
        {"humidity has its own deadband",
         {},
         {50, 61, 59.5, 59, 39},
         {"raised high 61 Tank1", "cleared high 59 Tank1", "raised low 39 Tank1"}},
        {"values the window does not count raise nothing", {-5, 0, -0.5, 25}, {}, {}},
    };
    for (const auto &c : cases) {
        sink.events.clear();
        tank = test::TankReadings();
        chart.prepareForLoop(limits, &tracker);
        feed(c.temperatures, c.humidities);
        EXPECT_EQ(sink.summary(), c.expected) << c.what;
    }
}

TEST_F(AlarmTrackerTest, AJournalRaiseComesWithTheWindowsOwnAlarm)
{
    // Whatever the window counts, the journal counts: each first raise is
    // the reading that starts the window's blinking.
    feed({25, 29.9});
    EXPECT_FALSE(chart.blinkTimerOn());
    EXPECT_TRUE(sink.events.empty());
    feed({30.25});
    EXPECT_TRUE(chart.blinkTimerOn());
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].limit, 30);
    EXPECT_EQ(sink.events[0].uid, "E00401000000AB01");
    EXPECT_EQ(sink.events[0].quantity, AlarmQuantity::Temperature);
    EXPECT_EQ(sink.events[0].time, now);
}

TEST_F(AlarmTrackerTest, ConfirmButtonsAreAcknowledgementsNamingTheLimit)
{
    feed({25, 31.5});
    now = now.addSecs(5);
    EXPECT_FALSE(chart.confirm(Quantity::Temperature, LimitSide::Low)) << "no alarm there";
    EXPECT_TRUE(chart.confirm(Quantity::Temperature, LimitSide::High));
    feed({29.4});

    EXPECT_EQ(sink.summary(),
              (QStringList{"raised high 31.5 Tank1", "acknowledged high 31.5 Tank1", "cleared high 29.4 Tank1"}));
    EXPECT_EQ(sink.events[1].time, now);
}

// The main window's confirm stands for the tags whose readings raised its
// limit bar's alarm: a row for each, with the value that raised it; pressed
// again, or for an alarm nobody raised, it writes nothing.
TEST_F(AlarmTrackerTest, AMainWindowConfirmNamesEachTagThatRaisedTheBar)
{
    tracker.limitAcknowledged(Quantity::Humidity, LimitSide::Low);
    tracker.barCrossed(Quantity::Humidity, LimitSide::Low, "E1", "Tank1", 35);
    tracker.barCrossed(Quantity::Humidity, LimitSide::Low, "E2", "Tank2", 38.5);
    tracker.barCrossed(Quantity::Humidity, LimitSide::Low, "E1", "Tank1", 30);
    tracker.barCrossed(Quantity::Temperature, LimitSide::High, "E2", "Tank2", 31);
    tracker.limitAcknowledged(Quantity::Humidity, LimitSide::Low);
    tracker.limitAcknowledged(Quantity::Humidity, LimitSide::Low);
    tracker.barCrossed(Quantity::Humidity, LimitSide::Low, "E3", "Tank3", 39);
    tracker.limitAcknowledged(Quantity::Humidity, LimitSide::Low);

    EXPECT_EQ(sink.summary(), (QStringList{"acknowledged low 35 Tank1", "acknowledged low 38.5 Tank2"}));
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].uid, "E2");
    EXPECT_EQ(sink.events[1].quantity, AlarmQuantity::Humidity);
    EXPECT_EQ(sink.events[1].limit, 40);

    // A new run can be acknowledged again.
    tracker.startLoop();
    tracker.barCrossed(Quantity::Humidity, LimitSide::Low, "E3", "Tank3", 39);
    tracker.limitAcknowledged(Quantity::Humidity, LimitSide::Low);
    EXPECT_EQ(sink.summary().last(), "acknowledged low 39 Tank3");
}

} // namespace
} // namespace plova
