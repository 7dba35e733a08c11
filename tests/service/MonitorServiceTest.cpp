// The service's loop on the virtual clock and a scripted reader: the events
// it prints, and the reader and tags it picks from the settings file.
#include "service/MonitorService.h"
#include "../monitor/LoopTestSupport.h"
#include "datalog/AlarmJournal.h"
#include "datalog/AuditTrail.h"
#include "monitor/MonitorLoop.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "settings/TagLimitStore.h"
#include "support/FakePump.h"
#include "support/FakeReaderLine.h"
#include "support/TagFrames.h"
#include "support/TestEnv.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::FakePump;
using test::FakeReaderLine;

const QByteArray kOven = "E004010000000001";   // 35 degrees: above the high limit 30
const QByteArray kFridge = "E004010000000002"; // 15 degrees: below the low limit 20
const QByteArray kRoom = "E004010000000003";   // 25 degrees and 50.45 %: within every limit

// Each test gets a fresh documents folder, a TCP reader and three tags without limits of their
// own. FakePump runs the virtual clock, pump.now() in milliseconds, and the actions scheduled with
// pump.at(). FakeReaderLine answers the service's commands, and every line the service prints
// lands in events.
class MonitorServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        QDir().mkpath(paths.dataFolder);
        plan.reader = ActiveReader{"NAME001", "Bench", TcpMode, "127.0.0.1", "4001"};
        plan.tags = {{"Oven", kOven}, {"Fridge", kFridge}, {"Room", kRoom}};
    }

    // The reader acknowledges start commands and answers polls with the
    // script, round and round, except while mute() holds.
    void answer(
        QList<QByteArray> script, std::function<bool()> mute = [] { return false; })
    {
        // "A0" is acknowledged even while muted, so start commands always succeed. Any other
        // command takes the next script entry, so polls counts only those and the script wraps:
        // the fifth poll of a four-entry script gets its first entry again.
        line.answerRequests(
            [this, script, mute](const QByteArray &command) -> QByteArray {
                if (command == "A0")
                    return test::kAcknowledgement;
                if (mute())
                    return {};
                return script[polls++ % script.size()];
            },
            2);
    }

    // The data log is created before the service. The service prints through the lambda into
    // events and reaches the reader through the fake line's ports and the pump.
    std::unique_ptr<MonitorService> makeService()
    {
        DataLog(paths.dataLogFile).createIfMissing();
        return std::make_unique<MonitorService>(
            paths, plan, [this](const QString &line) { events << line; }, line.ports(), &pump);
    }

    // The lines after the start line: each tag's limits.
    QStringList tagLines() const
    {
        // Every planned tag lacks limits of its own, so each line shows the defaults of 20 to 30
        // °C and 40 to 60 %RH.
        QStringList lines;
        for (const TagEntry &tag : plan.tags)
            lines << QStringLiteral("tag: %1 %2, no limits of its own: temperature 20 to 30 °C, humidity 40 to 60 %RH")
                         .arg(tag.name, tag.uid);
        return lines;
    }

    // Declared before line, which is built on the pump.
    FakePump pump;
    FakeReaderLine line{pump};
    AppPaths paths;
    ServicePlan plan;
    QStringList events;
    int polls = 0;
};

// Traced: the ten events are the start line, three tag lines, connected, one alarm each for Oven
// and Fridge, lost after five silent seconds from 2 s, connected again once answers return at 9 s,
// and the stop at 11 s.
TEST_F(MonitorServiceTest, PrintsStartConnectedAlarmsLostAndStop)
{
    // Silent from 2 s to 9 s, then answering again; stopped at 11 s.
    answer({test::kind1(kOven, 35), test::kind1(kFridge, 15), test::kind2(kRoom), test::kAcknowledgement},
           [this] { return pump.now() >= 2000 && pump.now() < 9000; });
    auto service = makeService();
    pump.at(11000, [&] { service->stop(QStringLiteral("SIGTERM")); });
    EXPECT_EQ(service->run(), ExitStatus::Stopped);

    const int rows = int(test::readLog(paths.dataLogFile).size());
    EXPECT_GT(rows, 30);
    // The service's own reading count must match the rows actually in the data log.
    EXPECT_EQ(service->view().readings(), rows);
    ASSERT_EQ(events.size(), 10) << qPrintable(events.join(u'\n'));
    EXPECT_EQ(
        events[0],
        QStringLiteral("start: reader NAME001 Bench (tcp 127.0.0.1:4001), 3 tags, data log %1").arg(paths.dataLogFile));
    EXPECT_EQ(events.mid(1, 3), tagLines());
    // With the tag lines removed, the remaining indices count from the connected line.
    events.remove(1, 3);
    EXPECT_EQ(events[1], "reader connected");
    // Each alarm once, however many readings cross the limit.
    EXPECT_EQ(events[2], "alarm: Oven E004010000000001 temperature above 30: 35");
    EXPECT_EQ(events[3], "alarm: Fridge E004010000000002 temperature below 20: 15");
    EXPECT_EQ(events[4], "reader lost: no answer for 5 s");
    EXPECT_EQ(events[5], "reader connected");
    EXPECT_EQ(events[6], QStringLiteral("stop: SIGTERM, %1 readings logged").arg(rows));
}

// Each start records the bars' limits when they differ from those the last
// start recorded, whichever program made that one; here plova-monitor.
TEST_F(MonitorServiceTest, LimitsAtStartAreAuditedWhenTheyChange)
{
    answer({test::kind2(kRoom), test::kAcknowledgement});
    const auto runForASecond = [this] {
        auto service = makeService();
        // All three runs share one pump, so each stop is set one second after wherever the clock
        // stands.
        pump.at(pump.now() + 1000, [&] { service->stop(QStringLiteral("SIGTERM")); });
        EXPECT_EQ(service->run(), ExitStatus::Stopped);
    };
    runForASecond();
    // The second start repeats the first's limits, so it adds no audit row; the third changes only
    // the temperature limits.
    runForASecond();
    plan.monitor.temperatureLow = 2;
    plan.monitor.temperatureHigh = 8;
    runForASecond();

    const QDateTime now = QDateTime::currentDateTime();
    QStringList rows;
    // Prepending reverses the order the query returns, so rows run from the first start to the
    // third. The first start has no old value because no earlier start was recorded.
    for (const AuditEntry &entry : queryAuditTrail(paths.dataLogFile, now.addDays(-1), now.addSecs(5)))
        rows.prepend(QStringList{entry.what, entry.subject, entry.oldValue, entry.newValue, entry.program}.join(u'|'));
    EXPECT_EQ(rows, (QStringList{"limits at start|||20,30,40,60,0|plova-monitor",
                                 "limits at start||20,30,40,60,0|2,8,40,60,0|plova-monitor"}));
}

// A freezer at -18 against the limits 20/30: below the low limit only when
// readings at and below 0 count, as the settings file's option says.
class MonitorServiceSubZeroTest : public MonitorServiceTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(MonitorServiceSubZeroTest, AFreezerAlarmsOnlyWithSubZeroOn)
{
    const bool subZero = GetParam();
    plan.tags = {{"Freezer", "E004010000000004"}};
    plan.monitor.subZero = subZero;
    answer({test::kind1("E004010000000004", -18), test::kAcknowledgement});
    auto service = makeService();
    pump.at(3000, [&] { service->stop(QStringLiteral("SIGTERM")); });
    EXPECT_EQ(service->run(), ExitStatus::Stopped);

    const int rows = int(test::readLog(paths.dataLogFile).size());
    EXPECT_GT(rows, 5) << "logged either way";
    // The start line names the option only when it is on.
    QStringList expected{
        QStringLiteral("start: reader NAME001 Bench (tcp 127.0.0.1:4001), 1 tags, data log %1%2")
            .arg(paths.dataLogFile, subZero ? QStringLiteral(", sub-zero temperatures on") : QString()),
        "reader connected", QStringLiteral("stop: SIGTERM, %1 readings logged").arg(rows)};
    if (subZero)
        expected.insert(2, "alarm: Freezer E004010000000004 temperature below 20: -18");
    else // says once why the freezer never alarms
        expected.insert(2, QStringLiteral("note: ") + QString::fromUtf8(MonitorLoop::kTemperatureLeftOut));
    // Traced for both values: the list is start, connected, alarm or note, then stop, and
    // inserting the tag line at index 1 gives start, tag line, connected, alarm or note, stop.
    expected.insert(1, tagLines().first());
    EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(Option, MonitorServiceSubZeroTest, ::testing::Bool());

TEST_F(MonitorServiceTest, ReaderThatNeverAnswersIsReportedLostOnce)
{
    // Only A0 is acknowledged and every poll goes unanswered, so no connected line appears and, in
    // 20 s of silence, the loss is printed once, not every 5 s.
    answer({}, [] { return true; });
    auto service = makeService();
    pump.at(20000, [&] { service->stop(QStringLiteral("SIGINT")); });
    EXPECT_EQ(service->run(), ExitStatus::Stopped);
    EXPECT_EQ(events.mid(1),
              tagLines() + QStringList({"reader lost: no answer for 5 s", "stop: SIGINT, 0 readings logged"}));
}

TEST_F(MonitorServiceTest, StopAskedBeforeTheLoopRunsEndsItAtItsStart)
{
    answer({test::kind1(kOven, 25)});
    auto service = makeService();
    // The stop is asked before run(), so run() returns at its start: no poll is sent and no port
    // is left open.
    service->stop(QStringLiteral("SIGTERM"));
    EXPECT_EQ(service->run(), ExitStatus::Stopped);
    EXPECT_EQ(polls, 0) << "no poll after the stop";
    EXPECT_EQ(line.livePorts(), 0);
    EXPECT_EQ(events.last(), "stop: SIGTERM, 0 readings logged");
}

TEST_F(MonitorServiceTest, SerialPortThatCannotOpenEndsWithItsOwnStatus)
{
    plan.reader = ActiveReader{"NAME002", "Dock", SerialMode, "/dev/ttyUSB7", "115200,n,8,1"};
    // The device is missing, so the port cannot be opened and run() returns its own status instead
    // of Stopped.
    line.deviceExists = false;
    auto service = makeService();
    EXPECT_EQ(service->run(), ExitStatus::PortUnavailable);
    EXPECT_EQ(events.last(), "stop: the reader's port cannot be opened, 0 readings logged");
}

TEST_F(MonitorServiceTest, JournalsItsAlarmsAndATagThatFallsSilent)
{
    // Room is heard only during the first two seconds.
    plan.alarm.silenceSeconds = 3;
    answer({test::kind1(kOven, 35), test::kind1(kFridge, 15), test::kind2(kRoom), test::kAcknowledgement});
    auto service = makeService();
    // At 2 s the script is replaced by one without Room, so Room falls silent and, past the 3 s
    // limit, the no reading line appears; the stop at 8 s does not count as hearing it again.
    pump.at(2000, [&] { answer({test::kind1(kOven, 35), test::kind1(kFridge, 15)}); });
    pump.at(8000, [&] { service->stop(QStringLiteral("SIGTERM")); });
    EXPECT_EQ(service->run(), ExitStatus::Stopped);

    EXPECT_TRUE(events.contains("no reading: Room E004010000000003")) << qPrintable(events.join(u'\n'));
    EXPECT_FALSE(events.join(u'\n').contains("reading again")) << "the loop's end does not hear the tag";
    const QDateTime now = QDateTime::currentDateTime();
    QList<AlarmEvent> journal = queryAlarmEvents(paths.dataLogFile, {QString(), now.addDays(-1), now.addDays(1)});
    // Reversed to oldest first; the limits-in-force entries are skipped below.
    std::reverse(journal.begin(), journal.end());
    QStringList seen;
    for (const AlarmEvent &event : journal)
        if (event.kind != AlarmKind::LimitsInForce)
            seen << alarmKindText(event.kind) + u' ' + event.name + u' ' + alarmBoundText(event.bound);
    EXPECT_EQ(seen, (QStringList{alarmKindText(AlarmKind::Raised) + " Oven " + alarmBoundText(AlarmBound::High),
                                 alarmKindText(AlarmKind::Raised) + " Fridge " + alarmBoundText(AlarmBound::Low),
                                 alarmKindText(AlarmKind::NoReading) + " Room " + alarmBoundText(AlarmBound::None)}));
}

// A freezer with limits of its own, -30 to -10, warming from -25 to -8:
// nothing while it is cold, exactly one high alarm, at its own limit, in
// the event lines and the journal; the start says which limits apply.
TEST_F(MonitorServiceTest, AFreezerWithLimitsOfItsOwnAlarmsOnceWhenItWarms)
{
    const QByteArray freezer = "E004010000000004";
    plan.tags = {{"Freezer", freezer}, {"Oven", kOven}};
    plan.monitor.subZero = true;
    // The freezer's own limits are stored before the service is made; the empty humidity fields
    // leave humidity unwatched, as its tag line shows.
    ASSERT_TRUE(TagLimitStore(IniFile(paths.settingsFile)).set(freezer, *TagLimits::parse("-30,-10,,,0")));
    line.answerRequests(
        [this, freezer](const QByteArray &command) -> QByteArray {
            if (command == "A0")
                return test::kAcknowledgement;
            // Odd polls answer the oven at 25, within its limits. Even polls answer the freezer:
            // -25 before 2 s, -15 before 4 s, -8 after. Only -8 crosses -10, and that alarm comes
            // once however often it is read.
            if (polls++ % 2)
                return test::kind1(kOven, 25);
            const qint64 now = pump.now();
            return test::kind1(freezer, now < 2000 ? -25 : now < 4000 ? -15 : -8);
        },
        2);
    auto service = makeService();
    pump.at(7000, [&] { service->stop(QStringLiteral("SIGTERM")); });
    EXPECT_EQ(service->run(), ExitStatus::Stopped);

    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[1], "tag: Freezer E004010000000004, own limits: temperature -30 to -10 °C, humidity not watched");
    // Oven's tag line comes second because Oven is the plan's second tag.
    EXPECT_EQ(events[2], tagLines()[1]);
    EXPECT_EQ(events.filter("alarm:"), QStringList{"alarm: Freezer E004010000000004 temperature above -10: -8"});
    const QDateTime now = QDateTime::currentDateTime();
    QStringList raised;
    // Only raised alarms, each printed with the limit it crossed.
    for (const AlarmEvent &event : queryAlarmEvents(paths.dataLogFile, {QString(), now.addDays(-1), now.addDays(1)}))
        if (event.kind == AlarmKind::Raised)
            raised << QStringLiteral("%1 %2 %3").arg(event.name, alarmBoundText(event.bound)).arg(*event.limit);
    EXPECT_EQ(raised, QStringList{"Freezer high -10"});
}

// Which reader and tags a service takes from the settings file.
TEST(ServicePlanTest, ReaderAndTagsComeFromTheSettingsFile)
{
    // Two readers, "MAIN"/"READER" naming NAME002, and tag 0003 whose reader key is in lower case.
    const AppPaths paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
    QDir().mkpath(paths.dataFolder);
    const IniFile settings(paths.settingsFile);
    settings.writeString("MX530", "NAME001", "Hall,1,127.0.0.1,4001,0,0,0");
    settings.writeString("MX530", "NAME002", "Dock,0,/dev/ttyUSB0,9600,n,8,1");
    settings.writeString("MAIN", "READER", "NAME002,Dock,0,/dev/ttyUSB0,9600,n,8,1");
    settings.writeString("Tag", "0001", "NAME001,Oven,E004010000000001");
    settings.writeString("Tag", "0002", "NAME002,Fridge,E004010000000002");
    settings.writeString("Tag", "0003", "name001,Room,E004010000000003");

    using Scope = ServiceOptions::TagScope;
    // Traced: NAME001 with reader scope takes Oven and Room, so reader keys match ignoring case.
    // All scope takes every tag. An empty reader falls back to the one under "MAIN"/"READER",
    // Dock, with its tag Fridge.
    const struct
    {
        const char *reader;
        Scope scope;
        const char *expectedReader;
        QStringList expectedTags;
    } cases[] = {
        {"NAME001", Scope::Reader, "Hall", {"Oven", "Room"}},
        {"NAME001", Scope::All, "Hall", {"Oven", "Fridge", "Room"}},
        {"", Scope::Reader, "Dock", {"Fridge"}},
    };
    for (const auto &c : cases) {
        const auto plan = planService(paths, ServiceOptions{QString::fromLatin1(c.reader), c.scope});
        ASSERT_TRUE(std::holds_alternative<ServicePlan>(plan)) << c.reader;
        const ServicePlan &got = std::get<ServicePlan>(plan);
        EXPECT_EQ(got.reader.name, c.expectedReader);
        QStringList names;
        for (const TagEntry &tag : got.tags)
            names << tag.name;
        EXPECT_EQ(names, c.expectedTags) << c.reader;
    }
    // The stored mode field 0 gives serial mode.
    EXPECT_EQ(std::get<ServicePlan>(planService(paths, ServiceOptions{"NAME002", Scope::Reader})).reader.linkMode,
              SerialMode);

    // The loop's settings: the defaults, with the sub-zero option as kept.
    const auto subZero = [&] {
        return std::get<ServicePlan>(planService(paths, ServiceOptions{"NAME001", Scope::Reader})).monitor.subZero;
    };
    // Off until written; planService reads the settings on each call, so the option written
    // between calls shows in the next plan.
    EXPECT_FALSE(subZero());
    ASSERT_TRUE(writeSubZero(settings, true));
    EXPECT_TRUE(subZero());
}

} // namespace
} // namespace plova
