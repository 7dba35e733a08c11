// The monitoring loop in the real main window, offscreen, against the
// simulated reader over loopback TCP.
#include "../monitor/LoopTestSupport.h"
#include "MainGrid.h"
#include "ModalDriver.h"
#include "SimMainWindow.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"
#include "ui/TagChartWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>
#include <span>

namespace plova {
namespace {

using test::gridRowCount;
using test::gridText;
using test::LoggedRow;
using test::ReaderSimProcess;
using test::RecordingTone;
using test::SimTag;

// The grid lists these tags in this order, and the tests index rows by it: 0 the freezer at -5, 1
// the room with humidity, 2 the oven at 35, 3 the unselected spare, 4 a tag of kind 0 that never
// yields a reading.
const SimTag kTags[] = {
    {"E004015000000001", "Freezer", "kind=1 t=-5", true}, {"E004015000000002", "Room", "kind=2 t=25 h=50", true},
    {"E004015000000003", "Oven", "kind=3 t=35", true},    {"E004015000000004", "Spare", "kind=1 t=30", false},
    {"E004015000000005", "Odd", "kind=0", true},
};

class MonitorLoopWindowTest : public test::SimWindowTest
{
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        // The simulator gets this path as --count-file and writes there how many reports it
        // delivered per UID; simCounts reads it back.
        countFile = context.paths.dataFolder + QStringLiteral("counts.json");
    }

    // Starts the simulator with the tags, registers them and the reader in
    // the settings file, then opens the main window on them.
    void open(const QStringList &faults, std::span<const SimTag> tags = kTags)
    {
        // A fatal failure inside the base class's open ends this test too; seed 7 makes the
        // simulator's random choices repeat, and the fault options follow it.
        ASSERT_NO_FATAL_FAILURE(
            SimWindowTest::open(tags, QStringList{"--seed", "7", "--count-file", countFile} + faults));
        // One grid row per tag, selected or not.
        ASSERT_EQ(gridRowCount(*window), int(tags.size()));
    }

    // Clicks "Read TAG"; a timer clicks it again once stop() holds or after
    // the bound. Returns when the loop has ended.
    void runUntil(std::function<bool()> stop, int boundMs = 30000)
    {
        QTimer secondClick;
        secondClick.setInterval(20);
        // The bound is measured from here, in the clock's milliseconds, not from when the loop
        // started.
        const qint64 begin = clock.now();
        QObject::connect(&secondClick, &QTimer::timeout, [&] {
            if (!stop() && clock.now() - begin < boundMs)
                return;
            // The timer stops before the click, so the button is clicked exactly once more however
            // long the loop takes to end.
            secondClick.stop();
            window->btnReadClick();
        });
        secondClick.start();
        ASSERT_TRUE(test::readUntilEnded(*window, *monitor));
    }

    // Each accepted report sounds a 1000 Hz tone of 5 ms, so this count is the number of accepted
    // readings.
    int accepted() const { return tone.count(1000, 5); }

    std::map<QString, int> simCounts()
    {
        // The simulator stops before its count file is read, so no delivery lands after the counts
        // are taken.
        EXPECT_TRUE(sim.stop());
        EXPECT_TRUE(QFile::exists(countFile));
        return ReaderSimProcess::readCounts(countFile);
    }

    // Every row holds what its tag reports; the number of rows per UID
    // matches what the simulator delivered to the selected tags.
    void expectLogMatchesDeliveries()
    {
        const std::vector<LoggedRow> rows = test::readLog(context.paths.dataLogFile);
        std::map<QString, int> logged;
        for (const LoggedRow &row : rows) {
            ++logged[row.uid];
            // Freezer and oven report no humidity, so their second value is "0" and their status
            // equals their kind.
            const std::map<QString, std::array<const char *, 3>> expected = {
                {"E004015000000001", {"-5", "0", "1"}},
                {"E004015000000003", {"35", "0", "3"}},
            };
            // The room's humidity is compared within 0.1, not as text.
            if (row.uid == "E004015000000002") {
                EXPECT_EQ(row.no1, "25");
                EXPECT_NEAR(row.no2.toDouble(), 50, 0.1);
                EXPECT_EQ(row.status, "2");
                EXPECT_EQ(row.name, "Room");
            } else {
                // A row of any other UID, such as the unselected spare or the kind 0 tag, stops
                // the test here.
                ASSERT_EQ(expected.count(row.uid), 1u) << "logged " << qPrintable(row.uid);
                EXPECT_EQ(row.no1, expected.at(row.uid)[0]);
                EXPECT_EQ(row.no2, expected.at(row.uid)[1]);
                EXPECT_EQ(row.status, expected.at(row.uid)[2]);
            }
            EXPECT_EQ(row.time.size(), 8);
        }
        // Every row must match one 5 ms tone: 60 tones mean exactly 60 rows.
        EXPECT_EQ(int(rows.size()), accepted()) << "one row per accepted report";

        std::map<QString, int> delivered = simCounts();
        for (const SimTag &tag : kTags) {
            if (!tag.selected)
                continue;
            // A UID that was never logged counts as 0 here, so a tag that was delivered but never
            // logged fails.
            EXPECT_EQ(logged[tag.uid], delivered[tag.uid]) << tag.name;
        }
        // Together with the check above, this shows the spare's reports reached the window and
        // were dropped, not that they were never sent.
        EXPECT_GT(delivered["E004015000000004"], 0) << "the unselected tag did report";
    }

    void expectIdle()
    {
        EXPECT_FALSE(window->findChild<QWidget *>("ShapeImage")->isVisible());
        EXPECT_EQ(window->findChild<QPushButton *>("btnRead")->text(), "Read TAG");
        for (const char *name : {"btnReader", "btnTag", "btnClear", "btnExit"})
            EXPECT_TRUE(window->findChild<QPushButton *>(name)->isEnabled()) << name;
        for (const char *bar : {"sbMinT", "sbMaxT", "sbMinH", "sbMaxH"})
            EXPECT_TRUE(window->findChild<QScrollBar *>(bar)->isEnabled());
    }

    QString countFile;
};

TEST_F(MonitorLoopWindowTest, ReadsSelectedTagsIntoGridAndDataLogUntilTheSecondClick)
{
    open({});
    // The title is sampled while the loop runs, because by the end it is back to "Read TAG".
    bool stopTitle = false;
    runUntil([&] {
        stopTitle = stopTitle || window->findChild<QPushButton *>("btnRead")->text() == "Stop Read";
        return accepted() >= 60;
    });
    EXPECT_TRUE(stopTitle);
    expectIdle();

    // Temperatures show two decimals; the oven has no humidity, so its cell stays empty.
    EXPECT_EQ(gridText(*window, 0, ColTemperature), "-5.00");
    EXPECT_EQ(gridText(*window, 1, ColHumidity).right(1), "%");
    EXPECT_EQ(gridText(*window, 2, ColHumidity), "");
    EXPECT_EQ(gridText(*window, 2, ColTemperature), "35.00");
    EXPECT_EQ(gridText(*window, 3, ColDate), "") << "not selected";
    EXPECT_EQ(gridText(*window, 4, ColDate), "") << "no reading";
    EXPECT_EQ(gridText(*window, 1, ColTime).size(), 8);
    expectLogMatchesDeliveries();

    EXPECT_EQ(tone.count(1000, 300), 2);

    // The tag chart window of a read tag opens from the grid, showing it.
    QWidget *chart = monitor->chartWindowFor("E004015000000002");
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isVisible());
    // Row 1 is the room; selecting its name cell before the double click decides which tag's chart
    // opens.
    test::mainGrid(*window).setCurrentIndex(test::mainGrid(*window).model()->index(1, ColName));
    window->grdUIDDblClick();
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(monitor->chartWindowFor("E004015000000004"), nullptr) << "not selected";

    // The oven crossed the high temperature limit: its acknowledge button
    // covers the limit bar and its own window came up by itself.
    EXPECT_FALSE(window->findChild<QPushButton *>("btnConfirmT2")->isHidden());
    EXPECT_TRUE(window->findChild<QPushButton *>("btnConfirmT1")->isHidden());
    EXPECT_TRUE(monitor->chartWindowFor("E004015000000003")->isVisible());
}

TEST_F(MonitorLoopWindowTest, AThawingFreezerRaisesTheHighAlarmOnItsWindowWithSubZeroOn)
{
    // -18 degrees, warming to -2 within two seconds and staying there.
    const SimTag freezer[] = {{"E004015000000011", "Freezer", "kind=1 t=ramp:-18:8:-2", true}};
    // With limits of -25 to -10, the ramp's final -2 lies above the high limit.
    context.monitor.subZero = true;
    context.monitor.temperatureLow = -25;
    context.monitor.temperatureHigh = -10;
    open({}, freezer);
    // Opening must leave the limits at -10: they are the ones the limit bars show.
    EXPECT_EQ(context.monitor.temperatureHigh, -10) << "the bars take the freezer's limits";

    QWidget *chartWindow = nullptr;
    runUntil([&] {
        chartWindow = monitor->chartWindowFor(freezer[0].uid);
        // The ramp ends at -2, so the run continues until the grid shows that final value as well
        // as the alarm window.
        return chartWindow && chartWindow->isVisible() && gridText(*window, 0, ColTemperature) == "-2.00";
    });
    ASSERT_NE(chartWindow, nullptr);
    EXPECT_TRUE(chartWindow->isVisible()) << "the alarm brought the tag's window up";
    EXPECT_EQ(gridText(*window, 0, ColTemperature), "-2.00");
    EXPECT_FALSE(window->findChild<QPushButton *>("btnConfirmT2")->isHidden()) << "the main window's high alarm";
    EXPECT_TRUE(window->findChild<QPushButton *>("btnConfirmT1")->isHidden());

    // The labels are refreshed first, so they show the readings up to the end of the run.
    qobject_cast<TagChartWindow *>(chartWindow)->refresh();
    const QString message = chartWindow->findChild<QLabel *>("lblmsg01")->text();
    EXPECT_TRUE(message.startsWith("Max :-")) << qPrintable(message);
    EXPECT_TRUE(chartWindow->findChild<QLabel *>("lblmsg02")->text().isEmpty()) << "no humidity alarm";
    EXPECT_EQ(chartWindow->findChild<QLabel *>("pnlMaxT")->text(), "-2");
    EXPECT_TRUE(chartWindow->findChild<QLabel *>("pnlMinT")->text().startsWith("-"));
    EXPECT_GT(monitor->loop().charts().count(Quantity::Temperature), 0) << "the freezer's readings are charted";
}

TEST_F(MonitorLoopWindowTest, ClosingTheWindowDuringARunStopsItThenCloses)
{
    open({});
    QTimer closer;
    closer.setInterval(20);
    // This timer closes the window instead of clicking Read a second time, once 30 readings are
    // in.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (accepted() < 30)
            return;
        closer.stop();
        window->close();
        // The close is held back: the window stays visible until readUntilEnded sees the loop end.
        EXPECT_TRUE(window->isVisible()) << "open until the loop has ended";
    });
    closer.start();
    ASSERT_TRUE(test::readUntilEnded(*window, *monitor));

    EXPECT_FALSE(monitor->isRunning());
    EXPECT_FALSE(window->isVisible());
    // The tag windows are gone once the main window has closed.
    EXPECT_EQ(monitor->chartWindowFor("E004015000000002"), nullptr) << "released on closing";
    expectLogMatchesDeliveries();
}

TEST_F(MonitorLoopWindowTest, MenuExitDuringARunAsksAndYesEndsItAfterTheReadingInFlight)
{
    open({});
    QAction *exit = window->findChild<QAction *>(QStringLiteral("mnuExit"));
    ASSERT_NE(exit, nullptr);
    // Each answer is set up just before the menu action that asks the question.
    std::shared_ptr<test::SeenMessage> no, yes;
    int acceptedAtNo = -1;
    bool runningAfterNo = false;
    bool openAfterYes = false;
    QTimer menu;
    menu.setInterval(20);
    const qint64 begin = clock.now();
    QObject::connect(&menu, &QTimer::timeout, [&] {
        // After 30 s without both answers, this click stops the loop, so the wait below can end.
        if (clock.now() - begin > 30000) {
            menu.stop();
            window->btnReadClick();
        } else if (!no && accepted() >= 20) {
            acceptedAtNo = accepted();
            no = test::answerMessage(QMessageBox::No);
            exit->trigger();
            // This is sampled right after No: the loop must still run and the window must stay
            // open.
            runningAfterNo = monitor->isRunning() && window->isVisible();
        } else if (no && !yes && accepted() >= acceptedAtNo + 20) {
            menu.stop();
            yes = test::answerMessage(QMessageBox::Yes);
            exit->trigger();
            openAfterYes = window->isVisible();
        }
    });
    menu.start();
    // This test starts the loop itself; the Yes answer, not a second click, ends it.
    window->btnReadClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 30000));

    ASSERT_TRUE(no && no->seen);
    EXPECT_EQ(no->text, "Stop reading and exit?");
    EXPECT_TRUE(runningAfterNo);
    ASSERT_TRUE(yes && yes->seen) << "reading went on after No";
    EXPECT_TRUE(openAfterYes) << "open until the loop has ended";
    EXPECT_FALSE(monitor->isRunning());
    expectLogMatchesDeliveries();
}

TEST_F(MonitorLoopWindowTest, LogsOnlyValidReadingsAmongFaultyReplies)
{
    // A reply with a bad check costs the exchange its whole time limit, so
    // those faults stay rare.
    open({"--bad-check", "0.02", "--lower-check", "0.02", "--burst", "0.02", "--bad-hex", "0.1", "--noise", "0.1",
          "--split", "0.2"});
    // The bound is doubled because faulty replies slow every exchange.
    runUntil([&] { return accepted() >= 25; }, 60000);
    EXPECT_GE(accepted(), 25);
    expectIdle();
    expectLogMatchesDeliveries();
}

TEST_F(MonitorLoopWindowTest, ReadsAgainAfterTheConnectionWasRefused)
{
    // The --refuse option makes the simulator refuse a connection; the loop must reconnect and
    // read on.
    open({"--refuse", "1:1", "--noise", "0.1"});
    // The longest pause between two readings, and the readings after it.
    const auto gapAndAfter = [&] {
        qint64 longest = 0;
        int after = 0;
        qint64 previous = -1;
        for (const RecordingTone::Call &call : tone.calls) {
            // Only the 5 ms tones of accepted readings count; other tones are skipped.
            if (call.ms != 5)
                continue;
            // The count restarts at each new longest pause, so it holds the readings from the one
            // that ended that pause on; tones at 0, 100, 1000 and 1100 give a longest pause of 900
            // with 2 readings after it.
            if (previous >= 0 && call.at - previous > longest) {
                longest = call.at - previous;
                after = 0;
            }
            ++after;
            previous = call.at;
        }
        return std::pair{longest, after};
    };
    runUntil([&] {
        const auto [gap, after] = gapAndAfter();
        // A pause of at least 800 ms followed by 40 readings shows that reading resumed after the
        // refused connection.
        return gap >= 800 && after >= 40;
    });
    const auto [gap, after] = gapAndAfter();
    EXPECT_GE(gap, 800);
    EXPECT_GE(after, 40);
    expectIdle();
    expectLogMatchesDeliveries();
}

} // namespace
} // namespace plova
