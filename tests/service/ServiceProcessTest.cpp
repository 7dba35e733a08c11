// plova-monitor as a user runs it: against the simulated reader over
// loopback TCP and a pseudo-terminal, stopped with SIGTERM, two at once into
// one data log, and refusing bad settings at once.
#include "../monitor/LoopTestSupport.h"
#include "alarm/AlarmDispatcher.h"
#include "datalog/AlarmJournal.h"
#include "datalog/SqliteDb.h"
#include "platform/AppPaths.h"
#include "platform/ReaderLock.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "settings/TagLimitStore.h"
#include "support/MonitorProcess.h"
#include "support/ReaderSimProcess.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>

#include <csignal>

namespace plova {
namespace {

using test::MonitorProcess;
using test::ReaderSimProcess;

// One simulated tag: its UID, its display name, and a field string passed unchanged after uid and
// name in the simulator's --tag argument, such as "kind=2 t=25 h=50".
struct SimTag
{
    const char *uid;
    const char *name;
    const char *fields;
};

// A reader and its tags, and the simulator that plays it.
struct SimReader
{
    // The tag list is taken by value and moved into the member, so a braced list at the call site
    // costs one copy at most.
    SimReader(const char *readerKey, QList<SimTag> readerTags)
        : key(readerKey),
          tags(std::move(readerTags))
    {
    }

    const char *key;
    QList<SimTag> tags;
    // The simulator process for this reader; startReader starts it, and expectLogMatchesDeliveries
    // or the test itself stops it.
    ReaderSimProcess sim;
    // The JSON file in which the simulator records how many readings it delivered per UID; it
    // stays empty until startReader sets it.
    QString countFile;
};

class ServiceProcessTest : public ::testing::Test
{
protected:
    // Runs before every test and skips the whole test when either helper program is not
    // configured; each test then gets a fresh home with its paths under home/Documents.
    void SetUp() override
    {
        if (!ReaderSimProcess::available() || !MonitorProcess::available())
            GTEST_SKIP() << "PLOVA_READER_SIM or PLOVA_MONITOR is not set";
        home = test::freshFolder(QStringLiteral("home"));
        paths = AppPaths::under(home + QStringLiteral("/Documents"));
        // The data folder must exist before startReader puts the count files there and before a
        // service creates the data log in it.
        QDir().mkpath(paths.dataFolder);
    }

    // Starts the reader's simulator and registers the reader and its tags.
    void startReader(SimReader &reader, bool overPty = false)
    {
        // The file is named after the reader key, for example NAME001-counts.json, so two readers
        // in one test keep separate counts.
        reader.countFile = paths.dataFolder + QLatin1String(reader.key) + QStringLiteral("-counts.json");
        // A fixed seed is given to every simulator this fixture starts.
        QStringList arguments{"--seed", "7", "--count-file", reader.countFile};
        // Port 0 lets the simulator take any free loopback port, which tcpPort() reports below;
        // with --pty it opens a pseudo-terminal whose device ptyDevice() reports.
        arguments << (overPty ? QStringList{"--pty"} : QStringList{"--tcp", "127.0.0.1:0"});
        for (const SimTag &tag : reader.tags)
            arguments << "--tag" << QStringLiteral("uid=%1 name=%2 %3").arg(tag.uid, tag.name, tag.fields);
        // A failed assertion here returns only from this helper, which is why startTwoServices'
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(reader.sim.start(arguments)) << qPrintable(reader.sim.errorOutput());

        const IniFile settings(paths.settingsFile);
        // The entry is built after the simulator starts because it needs the port or device that
        // the simulator chose; the second field is 0 with the device and serial settings, and 1
        // with host and port.
        const QString entry = overPty ? QStringLiteral("Sim,0,%1,115200,n,8,1").arg(reader.sim.ptyDevice())
                                      : QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(reader.sim.tcpPort());
        settings.writeString("MX530", reader.key, entry);
        // Tag keys come from the fixture-wide counter, zero-padded to four digits (0001, 0002,
        // ...), so tags of a second reader in the same test never overwrite those of the first.
        for (const SimTag &tag : reader.tags)
            settings.writeString("Tag", QStringLiteral("%1").arg(++registered, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("%1,%2,%3").arg(reader.key, tag.name, tag.uid));
    }

    // Rows of the data log per UID.
    std::map<QString, int> loggedPerTag()
    {
        // A std::map is used so that operator[] yields 0 for a UID that has no rows yet.
        std::map<QString, int> logged;
        for (const test::LoggedRow &row : test::readLog(paths.dataLogFile))
            ++logged[row.uid];
        return logged;
    }

    // Waits, with a bound, until every tag of the reader has this many rows.
    bool waitForRows(const SimReader &reader, int rows)
    {
        // qWaitFor processes events and polls the lambda until it returns true or 30000 ms pass;
        // it returns false on timeout. Each poll rereads the whole data log.
        return QTest::qWaitFor(
            [&] {
                std::map<QString, int> logged = loggedPerTag();
                // logged[tag.uid] inserts 0 for a tag with no rows, so one silent tag keeps the
                // wait going.
                return std::all_of(reader.tags.cbegin(), reader.tags.cend(),
                                   [&](const SimTag &tag) { return logged[tag.uid] >= rows; });
            },
            30000);
    }

    // A simulator for each reader and a service reading it, both services
    // writing to one data log.
    void startTwoServices(SimReader &first, SimReader &second, MonitorProcess &one, MonitorProcess &two)
    {
        // Both simulators run, and both are registered in the settings file, before either service
        // starts, so each service finds its reader and tags at start.
        startReader(first);
        startReader(second);
        // --reader restricts each service to its own reader, so the two never contend for one
        // reader lock.
        ASSERT_TRUE(one.start(home, {QStringLiteral("--reader"), QString::fromLatin1(first.key)}));
        ASSERT_TRUE(two.start(home, {QStringLiteral("--reader"), QString::fromLatin1(second.key)}));
    }

    // Stops the simulator and compares what it delivered with the data log.
    void expectLogMatchesDeliveries(SimReader &reader)
    {
        // The simulator is stopped first so its count file is final. Callers stop the services
        // before this, so the data log no longer grows while it is compared.
        EXPECT_TRUE(reader.sim.stop());
        std::map<QString, int> delivered = ReaderSimProcess::readCounts(reader.countFile);
        std::map<QString, int> logged = loggedPerTag();
        for (const SimTag &tag : reader.tags) {
            // A tag with no deliveries would make the equality below hold trivially, so at least
            // one delivery is required.
            EXPECT_GT(delivered[tag.uid], 0) << tag.name;
            EXPECT_EQ(logged[tag.uid], delivered[tag.uid]) << tag.name;
        }
    }

    // SIGTERM; the service ends with status 0 and says how many it logged.
    void stopService(MonitorProcess &service)
    {
        // On Unix QProcess::terminate sends SIGTERM.
        service.process().terminate();
        // waitForExit gives the exit status, here bounded at 15 seconds; a crash or a timeout
        // fails the comparison with 0.
        EXPECT_EQ(service.waitForExit(15000), 0) << qPrintable(service.errorOutput());
        ASSERT_FALSE(service.lines().isEmpty());
        // The stop line must be the service's very last output line.
        EXPECT_TRUE(service.lines().last().startsWith("stop: SIGTERM, ")) << qPrintable(service.lines().last());
    }

    // Replaced for each case by the bad-input test, which runs many services in a single test.
    QString home;
    AppPaths paths;
    // Counts registered tags across all readers of one test; startReader uses it to build the Tag
    // keys.
    int registered = 0;
};

// The parameter chooses the transport: false is loopback TCP, true is a pseudo-terminal.
class ServiceTransportTest : public ServiceProcessTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(ServiceTransportTest, LogsEveryDeliveredReadingUntilSigterm)
{
    SimReader reader{"NAME001",
                     {{"E004015000000001", "Room", "kind=2 t=25 h=50"}, {"E004015000000003", "Oven", "kind=3 t=35"}}};
    startReader(reader, GetParam());
    // A tag registered for another reader is not read.
    IniFile(paths.settingsFile).writeString("Tag", "0100", "NAME002,Elsewhere,E004015000000009");

    MonitorProcess service;
    ASSERT_TRUE(service.start(home, {"--reader", "NAME001"}));
    ASSERT_TRUE(service.waitForLine("start: reader NAME001 Sim")) << qPrintable(service.errorOutput());
    EXPECT_TRUE(service.waitForLine("reader connected"));
    // waitForLine returns the rest of the line after the given start; it must be the oven's
    // simulated 35.
    EXPECT_EQ(service.waitForLine("alarm: Oven E004015000000003 temperature above 30:"), "35");
    // At least 30 rows per tag make sure the service has logged readings for some time before it
    // is stopped.
    ASSERT_TRUE(waitForRows(reader, 30));

    // The reader is locked by the service while it runs.
    ReaderLock lock(paths.dataFolder, "NAME001");
    // Taking the lock from the test process must fail while the service holds it.
    EXPECT_EQ(lock.tryTake("test"), ReaderLock::Result::HeldElsewhere);
    // The holder text names the service's own process id.
    EXPECT_EQ(lock.holder(), QStringLiteral("plova-monitor (process %1)").arg(service.processId()));

    stopService(service);
    expectLogMatchesDeliveries(reader);
    // count on the map is 0 when no row for that UID was ever logged.
    EXPECT_EQ(loggedPerTag().count("E004015000000009"), 0u);
    // The same ReaderLock object can take the lock once the service has ended with SIGTERM.
    EXPECT_EQ(lock.tryTake("test"), ReaderLock::Result::Taken) << "released at the exit";
}

// The name generator makes the two instances show up as Tcp and Pty.
INSTANTIATE_TEST_SUITE_P(OverTcpAndPty, ServiceTransportTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Pty" : "Tcp"; });

TEST_F(ServiceProcessTest, TwoServicesAppendToOneDataLogWithoutLosingARow)
{
    SimReader first{"NAME001",
                    {{"E004015000000001", "Hall", "kind=1 t=22"}, {"E004015000000002", "Dock", "kind=2 t=18 h=45"}}};
    SimReader second{"NAME002",
                     {{"E004015000000011", "Cold", "kind=1 t=4"}, {"E004015000000012", "Store", "kind=3 t=12"}}};
    MonitorProcess one;
    MonitorProcess two;
    // If startTwoServices hit a fatal failure, the test stops here instead of waiting on services
    // that never started.
    ASSERT_NO_FATAL_FAILURE(startTwoServices(first, second, one, two));
    // 150 rows per tag keep both services writing to the shared log at the same time for a while.
    ASSERT_TRUE(waitForRows(first, 150)) << qPrintable(one.errorOutput());
    ASSERT_TRUE(waitForRows(second, 150)) << qPrintable(two.errorOutput());

    // A second service on a reader that is being polled ends at once.
    MonitorProcess third;
    ASSERT_TRUE(third.start(home, {"--reader", "NAME002"}));
    // Exit status 6 is the one that the help text lists for a reader held by another program.
    EXPECT_EQ(third.waitForExit(), 6);
    // The message names the process id of the service that already polls NAME002.
    EXPECT_EQ(third.errorOutput().trimmed(),
              QStringLiteral("plova-monitor: Reader NAME002 is being polled by plova-monitor (process %1). Stop "
                             "that program to read the reader here.")
                  .arg(two.processId()));

    // Both services are stopped before comparing, so the log is complete.
    stopService(one);
    stopService(two);
    expectLogMatchesDeliveries(first);
    expectLogMatchesDeliveries(second);
}

// Two services sharing a data log take its write lock from each other all the
// time, their tags crossing the high limit of 30 about once a second.
TEST_F(ServiceProcessTest, TwoServicesJournalEveryAlarmTheirReadingsCallFor)
{
    // Both tags follow the same simulated sine pattern, so both services raise and clear alarms at
    // about the same rate.
    SimReader first{"NAME001", {{"E004015000000021", "HotA", "kind=1 t=sine:30:3:2"}}};
    SimReader second{"NAME002", {{"E004015000000022", "HotB", "kind=1 t=sine:30:3:2"}}};
    const QStringList uids{"E004015000000021", "E004015000000022"};
    // Lists a UID's Raised and Cleared events between a day ago and a day ahead; prepend reverses
    // the order in which queryAlarmEvents returns them.
    const auto journaled = [this](const QString &uid) {
        QStringList kinds; // oldest first
        for (const AlarmEvent &e : queryAlarmEvents(paths.dataLogFile, {uid, QDateTime::currentDateTime().addDays(-1),
                                                                        QDateTime::currentDateTime().addDays(1)}))
            if (e.kind == AlarmKind::Raised || e.kind == AlarmKind::Cleared)
                kinds.prepend(alarmKindText(e.kind));
        return kinds;
    };

    MonitorProcess one;
    MonitorProcess two;
    ASSERT_NO_FATAL_FAILURE(startTwoServices(first, second, one, two));
    // EXPECT rather than ASSERT, so the services are still stopped and the journal still compared
    // when the wait times out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return journaled(uids[0]).count("raised") >= 6 && journaled(uids[1]).count("raised") >= 6; }, 60000))
        << qPrintable(one.errorOutput() + two.errorOutput());
    stopService(one);
    stopService(two);

    // What the logged readings call for: raised above 30, cleared at 29.5
    // (the default deadband) or below.
    std::map<QString, QStringList> expected;
    std::map<QString, bool> raised;
    // Replays the logged readings through the rule: each UID starts not raised. With values 29,
    // 31, 30.2, 29.4 this gives raised at 31, nothing at 30.2, and cleared at 29.4. Exactly 30
    // never raises.
    for (const test::LoggedRow &row : test::readLog(paths.dataLogFile)) {
        const double value = row.no1.toDouble();
        bool &on = raised[row.uid];
        if (!on && value > 30)
            expected[row.uid] << QStringLiteral("raised");
        else if (on && value <= 29.5)
            expected[row.uid] << QStringLiteral("cleared");
        else
            continue;
        // Reached only after a transition; readings that change nothing skip this through
        // continue.
        on = !on;
    }
    for (const QString &uid : uids) {
        EXPECT_GE(expected[uid].count("raised"), 6) << qPrintable(uid);
        // Equality of whole sequences means no alarm is missing, doubled or out of order even with
        // both services writing.
        EXPECT_EQ(journaled(uid), expected[uid]) << qPrintable(uid);
    }
    // A note on the journal is taken back once what waited is written.
    const QString note = QStringLiteral("note: ") + QLatin1String(AlarmDispatcher::kJournalProblem);
    for (MonitorProcess *service : {&one, &two}) {
        const QStringList &lines = service->lines();
        // Only the last note counts; indexOf from that position must find a later "note over"
        // line, and -1 would fail. A service that never wrote the note is not checked.
        const qsizetype said = lines.lastIndexOf(note);
        if (said >= 0) {
            EXPECT_GT(
                lines.indexOf(QStringLiteral("note over: ") + QLatin1String(AlarmDispatcher::kJournalProblem), said),
                said)
                << qPrintable(lines.join(u'\n'));
        }
    }
}

// A refrigerator at 2 to 8 that goes to 9.5, and a freezer at -30 to -10
// that warms from -25 to -8, on one simulated reader: each raises exactly
// one high alarm, at its own limit, and nothing while it is within it.
TEST_F(ServiceProcessTest, EachTagAlarmsAtItsOwnLimits)
{
    SimReader reader{"NAME001",
                     {{"E004015000000031", "Fridge", "kind=1 t=step:5:9.5:1"},
                      {"E004015000000032", "Freezer", "kind=1 t=ramp:-25:6:-8"}}};
    startReader(reader);
    const IniFile settings(paths.settingsFile);
    ASSERT_TRUE(writeSubZero(settings, true));
    const TagLimitStore limits(settings);
    // Limits are stored before the service starts; the output line checked below shows the
    // Fridge's as temperature 2 to 8 °C with humidity not watched.
    ASSERT_TRUE(limits.set("E004015000000031", *TagLimits::parse("2,8,,,0")));
    ASSERT_TRUE(limits.set("E004015000000032", *TagLimits::parse("-30,-10,,,0")));
    // Formats each Raised event as name, bound and limit, such as "Fridge high 8".
    const auto raised = [this] {
        QStringList events;
        for (const AlarmEvent &e :
             queryAlarmEvents(paths.dataLogFile, {QString(), QDateTime::currentDateTime().addDays(-1),
                                                  QDateTime::currentDateTime().addDays(1)}))
            if (e.kind == AlarmKind::Raised)
                events.prepend(QStringLiteral("%1 %2 %3").arg(e.name, alarmBoundText(e.bound)).arg(*e.limit));
        return events;
    };

    MonitorProcess service;
    ASSERT_TRUE(service.start(home, {"--reader", "NAME001"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised().size() >= 2; }, 30000)) << qPrintable(service.errorOutput());
    // Both have stayed beyond for a while: nothing else may come.
    ASSERT_TRUE(waitForRows(reader, loggedPerTag()["E004015000000032"] + 10));
    stopService(service);

    QStringList got = raised();
    // Sorted because the order of the two tags' alarms is not fixed.
    got.sort();
    EXPECT_EQ(got, (QStringList{"Freezer high -10", "Fridge high 8"}));
    const QStringList lines = service.lines();
    EXPECT_TRUE(lines.contains("tag: Fridge E004015000000031, own limits: temperature 2 to 8 °C, humidity not watched"))
        << qPrintable(lines.join(u'\n'));
    // Exactly two alarm lines in the whole output: one per tag, none repeated while out of range.
    EXPECT_EQ(lines.filter("alarm:").size(), 2) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(lines.filter("alarm: Fridge E004015000000031 temperature above 8: ").size(), 1);
    EXPECT_EQ(lines.filter("alarm: Freezer E004015000000032 temperature above -10: ").size(), 1);
    // Only stopping the simulator is checked here; delivered counts are not compared in this test.
    EXPECT_TRUE(reader.sim.stop());
}

TEST_F(ServiceProcessTest, KilledServiceLeavesTheReaderFree)
{
    SimReader reader{"NAME001", {{"E004015000000001", "Hall", "kind=1 t=22"}}};
    startReader(reader);
    // Without --reader: the reader in use.
    IniFile(paths.settingsFile)
        .writeString("MAIN", "READER", QStringLiteral("NAME001,Sim,1,127.0.0.1,%1,0,0,0").arg(reader.sim.tcpPort()));
    MonitorProcess service;
    ASSERT_TRUE(service.start(home, {}));
    ASSERT_TRUE(service.waitForLine("reader connected")) << qPrintable(service.errorOutput());
    ::kill(pid_t(service.processId()), SIGKILL);
    // No exit status: the process ended by a signal.
    EXPECT_EQ(service.waitForExit(), std::nullopt) << "killed";
    ReaderLock lock(paths.dataFolder, "NAME001");
    EXPECT_EQ(lock.tryTake("test"), ReaderLock::Result::Taken);
}

// Names come from a settings file anyone can edit: a NUL or a newline in one
// neither ends nor splits an event line.
TEST_F(ServiceProcessTest, ControlCharactersInNamesKeepEachEventOnOneWholeLine)
{
    SimReader reader{"NAME001", {{"E004015000000003", "Oven", "kind=3 t=35"}}};
    startReader(reader);
    // A single NUL character, inserted through arg() rather than written into the literals.
    const QString nul(QChar(u'\0'));
    const IniFile settings(paths.settingsFile);
    settings.writeString("MX530", "NAME001",
                         QStringLiteral("Cold%1Store\tB,1,127.0.0.1,%2,0,0,0").arg(nul).arg(reader.sim.tcpPort()));
    settings.writeString("Tag", "0001",
                         QStringLiteral("NAME001,Ov\x01"
                                        "en%1,E004015000000003")
                             .arg(nul));

    MonitorProcess service;
    ASSERT_TRUE(service.start(home, {"--reader", "NAME001"}));
    // Control characters come out as their Unicode control pictures: U+2400 for NUL, U+2409 for
    // tab, and U+2401 for 0x01.
    EXPECT_EQ(service.waitForLine("start: reader NAME001 "),
              QStringLiteral("Cold\u2400Store\u2409B (tcp 127.0.0.1:%1), 1 tags, data log %2")
                  .arg(reader.sim.tcpPort())
                  .arg(paths.dataLogFile))
        << qPrintable(service.errorOutput());
    EXPECT_TRUE(service.waitForLine("reader connected"));
    EXPECT_EQ(service.waitForLine("alarm: Ov\u2401en\u2400 E004015000000003 temperature above 30:"), "35")
        << qPrintable(service.lines().join(u'\n'));
    stopService(service);
}

// Each bad start ends at once, before any event, with its own status and a
// message saying what is wrong; a file that is not a data log is left as it was.
TEST_F(ServiceProcessTest, BadInputEndsAtOnceWithAClearMessageAndItsOwnStatus)
{
    enum class Settings { None, Empty, ReaderNAME001 };
    enum class Log { Missing, Folder, NotADatabase };
    // Each case gives the settings to write, the reader of the single tag (or none), the state of
    // the data log path, the arguments, and the expected status and message text.
    const struct
    {
        const char *name;
        Settings settings;
        const char *tagReader; // the reader key of the one registered tag, if any
        Log log;
        QStringList arguments;
        int status;
        QString message;
    } cases[] = {
        {"unknown option",
         Settings::ReaderNAME001,
         "NAME001",
         Log::Missing,
         {"--port", "4"},
         2,
         "Unknown option 'port'"},
        {"malformed reader key",
         Settings::ReaderNAME001,
         "NAME001",
         Log::Missing,
         {"--reader", "hall"},
         2,
         "--reader takes a key from NAME001 to NAME100, not 'hall'"},
        {"bad tag scope",
         Settings::ReaderNAME001,
         "NAME001",
         Log::Missing,
         {"--tags", "some"},
         2,
         "--tags takes reader or all, not 'some'"},
        {"no settings file", Settings::None, nullptr, Log::Missing, {}, 3, "no settings file"},
        {"unknown reader key",
         Settings::ReaderNAME001,
         "NAME001",
         Log::Missing,
         {"--reader", "NAME009"},
         3,
         "unknown reader NAME009; the settings file lists NAME001"},
        {"settings without readers",
         Settings::Empty,
         "NAME001",
         Log::Missing,
         {},
         3,
         "no reader is in use; choose one in plova-temperature or pass --reader"},
        {"no registered tags",
         Settings::ReaderNAME001,
         nullptr,
         Log::Missing,
         {"--reader", "name001"},
         4,
         "no tags registered for reader NAME001"},
        {"tags of other readers only",
         Settings::ReaderNAME001,
         "NAME002",
         Log::Missing,
         {"--reader", "NAME001"},
         4,
         "no tags registered for reader NAME001"},
        {"data log is a folder",
         Settings::ReaderNAME001,
         "NAME001",
         Log::Folder,
         {"--reader", "NAME001"},
         5,
         "cannot create the data log"},
        {"data log is not a database",
         Settings::ReaderNAME001,
         "NAME001",
         Log::NotADatabase,
         {"--reader", "NAME001"},
         5,
         "cannot be opened as a data log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp ran once for this whole loop, so each case makes its own fresh home and paths, and
        // cases cannot see each other's files.
        home = test::freshFolder(QStringLiteral("home"));
        paths = AppPaths::under(home + QStringLiteral("/Documents"));
        QDir().mkpath(paths.dataFolder);
        const IniFile settings(paths.settingsFile);
        // None leaves no settings file at all; Empty creates one with nothing written in it.
        if (c.settings != Settings::None)
            settings.createIfMissing();
        if (c.settings == Settings::ReaderNAME001)
            settings.writeString("MX530", "NAME001", "Sim,1,127.0.0.1,4001,0,0,0");
        if (c.tagReader)
            settings.writeString("Tag", "0001", QLatin1String(c.tagReader) + ",Oven,E004015000000001");
        const QByteArray notADatabase = "not a data log\n";
        // A folder at the data log's path is where the "cannot create" case expects the service to
        // stop.
        if (c.log == Log::Folder)
            QDir().mkpath(paths.dataLogFile);
        QFile log(paths.dataLogFile);
        if (c.log == Log::NotADatabase) {
            // The bytes are flushed before the service starts, so it sees the whole file.
            ASSERT_TRUE(log.open(QIODevice::WriteOnly) && log.write(notADatabase) > 0 && log.flush());
        }
        // Closed before the service runs and opened again afterwards to check the content.
        log.close();

        MonitorProcess service;
        ASSERT_TRUE(service.start(home, c.arguments));
        EXPECT_EQ(service.waitForExit(), c.status);
        // No standard output lines at all: each bad start ends before its first event.
        EXPECT_TRUE(service.lines().isEmpty()) << qPrintable(service.lines().join(u'\n'));
        const QString errors = service.errorOutput();
        EXPECT_TRUE(errors.startsWith("plova-monitor: ")) << qPrintable(errors);
        EXPECT_TRUE(errors.contains(c.message)) << qPrintable(errors);
        // The service must not overwrite or convert a file that is not a data log.
        if (c.log == Log::NotADatabase) {
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_EQ(log.readAll(), notADatabase) << "left as it was";
        }
    }
}

// Two services appending readings and alarm events to one data log leave
// one intact chain; --verify says so, names a row edited by hand with status
// 8 and ends with status 5 on a file it cannot read.
TEST_F(ServiceProcessTest, VerifyFindsTwoServicesLogIntactAndNamesAnEditedRow)
{
    SimReader first{"NAME001", {{"E004015000000031", "HotC", "kind=1 t=sine:30:3:2"}}};
    SimReader second{"NAME002", {{"E004015000000032", "HotD", "kind=1 t=sine:30:3:2"}}};
    MonitorProcess one;
    MonitorProcess two;
    ASSERT_NO_FATAL_FAILURE(startTwoServices(first, second, one, two));
    ASSERT_TRUE(waitForRows(first, 100)) << qPrintable(one.errorOutput());
    ASSERT_TRUE(waitForRows(second, 100)) << qPrintable(two.errorOutput());
    stopService(one);
    stopService(two);

    // One SELECT with three subqueries returns a single row with the reading, alarm event and
    // audit row counts as text.
    const auto counted = test::sqlRows(SqliteDb(paths.dataLogFile, SqliteDb::Mode::ReadOnly),
                                       QStringLiteral("SELECT (SELECT count(*) FROM RFIDIOData),"
                                                      " (SELECT count(*) FROM AlarmEvent),"
                                                      " (SELECT count(*) FROM AuditTrail)"));
    ASSERT_TRUE(counted && counted->size() == 1);
    const QString readings = counted->front().at(0);
    EXPECT_GT(counted->front().at(1).toInt(), 2) << "alarm events journalled";

    MonitorProcess intact;
    ASSERT_TRUE(intact.start(home, {"--verify"}));
    EXPECT_EQ(intact.waitForExit(), 0) << qPrintable(intact.errorOutput());
    ASSERT_EQ(intact.lines().size(), 1);
    // The audit count is compared with u'1', which matches only the exact string "1", and switches
    // between "1 audit row" and "N audit rows".
    EXPECT_TRUE(intact.lines().front().startsWith(
        QStringLiteral("intact: %1 readings, %2 alarm events, %3 since ")
            .arg(readings, counted->front().at(1),
                 counted->front().at(2) == u'1' ? QStringLiteral("1 audit row")
                                                : counted->front().at(2) + QStringLiteral(" audit rows"))))
        << qPrintable(intact.lines().front());

    // The row is edited with the sqlite3 program, outside any service; the assertion requires its
    // output not to begin with '<'.
    ASSERT_FALSE(
        test::programOutput(QStringLiteral("sqlite3"),
                            {paths.dataLogFile, QStringLiteral("UPDATE RFIDIOData SET No1 = '5' WHERE DataNo = 7")})
            .startsWith(u'<'));
    MonitorProcess altered;
    // Here the data log path is given explicitly; above, --verify alone checked the default log.
    ASSERT_TRUE(altered.start(home, {"--verify", paths.dataLogFile}));
    EXPECT_EQ(altered.waitForExit(), 8);
    EXPECT_EQ(altered.lines(), QStringList{QStringLiteral("not intact: RFIDIOData DataNo 7 changed")});

    MonitorProcess missing;
    // A file that does not exist cannot be read and must end with status 5.
    ASSERT_TRUE(missing.start(home, {"--verify", paths.dataFolder + QStringLiteral("none.db")}));
    EXPECT_EQ(missing.waitForExit(), 5);
    EXPECT_TRUE(missing.errorOutput().startsWith(QStringLiteral("plova-monitor: cannot verify: ")))
        << qPrintable(missing.errorOutput());
}

// A program for a machine without a desktop: QtWidgets is not even loaded.
TEST_F(ServiceProcessTest, RunsWithoutQtWidgetsAndDocumentsEveryOptionAndStatus)
{
    QProcess ldd;
    // ldd lists the shared libraries the monitor binary is linked against.
    ldd.start(QStringLiteral("ldd"), {MonitorProcess::path()});
    ASSERT_TRUE(ldd.waitForFinished(10000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains("libQt6Core.so")) << qPrintable(libraries);
    EXPECT_FALSE(libraries.contains("libQt6Widgets")) << qPrintable(libraries);

    MonitorProcess help;
    ASSERT_TRUE(help.start(home, {"--help"}));
    EXPECT_EQ(help.waitForExit(), 0);
    const QString text = help.lines().join(u'\n');
    // Each option and each exit status line must appear in the --help text.
    for (const char *expected :
         {"--reader <KEY>", "--tags <reader|all>", "--help", "--version", "0  stopped by SIGTERM",
          "2  bad command line", "3  unknown reader", "4  no registered tags", "5  the data log cannot",
          "6  another program", "7  the reader's serial port", "--verify", "[DATALOG]", "8  --verify: a row"})
        EXPECT_TRUE(text.contains(expected)) << expected;
}

} // namespace
} // namespace plova
