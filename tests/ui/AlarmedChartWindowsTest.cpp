// Tag chart windows that alarms bring up, in the real main window on a 1024
// by 768 screen (see this folder's CMakeLists.txt), against the simulated
// reader over loopback TCP.
#include "../monitor/LoopTestSupport.h"
#include "SimMainWindow.h"
#include "link/QtPump.h"
#include "settings/AppContext.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"
#include "ui/TagChartPlacement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::ReaderSimProcess;
using test::SimTag;

// Four ovens above the high temperature limit: each one's window comes up.
const SimTag kOvens[] = {
    {"E004015000000021", "Oven1", "kind=3 t=35", true},
    {"E004015000000022", "Oven2", "kind=3 t=36", true},
    {"E004015000000023", "Oven3", "kind=3 t=37", true},
    {"E004015000000024", "Oven4", "kind=3 t=38", true},
};

// Maps the widget's origin to global coordinates, giving its rectangle on the screen whatever its
// parent, so a child panel can be compared with the frames of top-level chart windows.
QRect onScreen(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

class AlarmedChartWindowsTest : public test::SimWindowTest
{
protected:
    void SetUp() override
    {
        SimWindowTest::SetUp();
        // When the base set-up skipped the test, open is not called, so no simulated reader
        // starts.
        if (!IsSkipped())
            open(kOvens, {});
    }

    // Clicks "Read TAG", and "Stop Read" once done() holds or after the
    // bound; returns when the loop has ended.
    void runUntil(const std::function<bool()> &done, int boundMs = 30000)
    {
        QElapsedTimer since;
        since.start();
        QTimer stopper;
        stopper.setInterval(20);
        // Checks every 20 ms; on the first tick where done holds or the bound has passed, the
        // timer stops itself and clicks the read button a second time, which stops reading.
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (!done() && since.elapsed() < boundMs)
                return;
            stopper.stop();
            window->btnReadClick();
        });
        stopper.start();
        // The first click starts reading; if the monitor still runs after boundMs, qWaitFor
        // returns false and the assertion fails.
        window->btnReadClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->isRunning(); }, boundMs));
    }

    std::vector<QWidget *> visibleChartWindows() const
    {
        std::vector<QWidget *> windows;
        // Only charts that exist and are visible count, so an oven whose window was never made or
        // is hidden is left out.
        for (const SimTag &oven : kOvens)
            if (QWidget *chart = monitor->chartWindowFor(QString::fromLatin1(oven.uid)); chart && chart->isVisible())
                windows.push_back(chart);
        return windows;
    }
};

TEST_F(AlarmedChartWindowsTest, FourCascadeClearOfTheCommandColumnAndLeaveTheFocusAlone)
{
    const QRect screen = window->screen()->availableGeometry();
    // The cascade and containment checks below depend on this exact screen size.
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    // Reading stops once all four oven windows are visible, or after 30 s.
    runUntil([&] { return visibleChartWindows().size() == std::size(kOvens); });
    std::vector<QWidget *> charts = visibleChartWindows();
    ASSERT_EQ(charts.size(), std::size(kOvens));

    const auto *stopRead = window->findChild<QPushButton *>(QStringLiteral("btnRead"));
    const QRect column = onScreen(window->findChild<QWidget *>(QStringLiteral("pnlFun")));
    // Sorting by frame x puts the charts in cascade order, because each step moves a window right.
    std::sort(charts.begin(), charts.end(),
              [](QWidget *a, QWidget *b) { return a->frameGeometry().x() < b->frameGeometry().x(); });
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const QRect frame = charts[i]->frameGeometry();
        EXPECT_FALSE(frame.intersects(column)) << qPrintable(charts[i]->windowTitle());
        EXPECT_TRUE(screen.contains(frame)) << qPrintable(charts[i]->windowTitle());
        // With a step of s, the third window (i = 2) must sit 2s to the right of the first and 2s
        // below it.
        EXPECT_EQ(frame.topLeft() - charts[0]->frameGeometry().topLeft(),
                  QPoint(int(i) * kAlarmCascadeStep, int(i) * kAlarmCascadeStep))
            << "one step of the cascade after another";
    }
    // The widget at the centre of the Stop Read button is the button itself, so no chart window
    // covers it.
    EXPECT_EQ(QApplication::widgetAt(onScreen(stopRead).center()), stopRead);

    // After Stop Read the windows go on blinking and coming forward; the
    // main window keeps the keyboard.
    window->activateWindow();
    // The main window must be active before the blink checks, so the activeWindow check at the end
    // shows that no chart took activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::vector<int> ticks(charts.size(), 0);
    for (std::size_t i = 0; i < charts.size(); ++i)
        QObject::connect(charts[i]->findChild<QTimer *>(QStringLiteral("tmrShow")), &QTimer::timeout,
                         [&ticks, i] { ++ticks[i]; });
    // Waits until every chart's timer has fired at least twice, within 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *std::min_element(ticks.begin(), ticks.end()) >= 2; }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    // A null focus widget compares as null, so it fails this check as well.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, window.get());
}

} // namespace
} // namespace plova
