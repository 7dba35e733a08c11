// One poller per reader: the monitoring service and the main window's
// "Read TAG" against the same simulated reader, each refused while the other
// polls it.
#include "../monitor/LoopTestSupport.h"
#include "ModalDriver.h"
#include "SimMainWindow.h"
#include "platform/ReaderLock.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/MonitorProcess.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::MonitorProcess;
using test::ReaderSimProcess;

// The service and the simulator run as separate processes, so the reader lock is contested across
// processes and not only inside this test.
TEST(ReaderLockWindowTest, ReadTagSaysSoWhileAServicePollsTheReaderAndTheServiceSaysSoWhileTheWindowDoes)
{
    // Both programs come from the environment; if either is missing the test is skipped, not
    // failed.
    if (!ReaderSimProcess::available() || !MonitorProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM or PLOVA_MONITOR is not set";
    const QString home = test::freshFolder(QStringLiteral("home"));
    AppContext context;
    context.paths = AppPaths::under(home + QStringLiteral("/Documents"));
    QDir().mkpath(context.paths.dataFolder);
    QtPump clock;
    test::RecordingTone tone{clock};
    context.tone = &tone;

    ReaderSimProcess sim;
    // Port 0 lets the simulator take any free port; the settings written below are built from
    // tcpPort(), the port it actually took.
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--tag", "uid=E004015000000001 name=Hall kind=1 t=22"}))
        << qPrintable(sim.errorOutput());
    const IniFile settings(context.paths.settingsFile);
    // The same reader entry goes under MX530 and, prefixed with NAME001, under MAIN/READER, so the
    // name the service is given and the window's reader both lead to the simulator's port.
    const QString entry = QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(sim.tcpPort());
    settings.writeString("MX530", "NAME001", entry);
    settings.writeString("MAIN", "READER", "NAME001," + entry);
    settings.writeString("Tag", "0001", "NAME001,Hall,E004015000000001");

    MonitorProcess service;
    ASSERT_TRUE(service.start(home, {"--reader", "NAME001"}));
    // Waiting for this line means the service already holds the reader before the window's first
    // click.
    ASSERT_TRUE(service.waitForLine("reader connected")) << qPrintable(service.errorOutput());

    MainWindow window(context);
    auto installed = std::make_unique<MainWindowMonitor>(window);
    MainWindowMonitor *monitor = installed.get();
    window.setMonitor(std::move(installed));
    window.show();
    ASSERT_EQ(window.tagRowCount(), 1);
    // With no row marked, the click could be refused for another reason than the lock.
    window.setCellText(0, ColSelected, QString::fromLatin1(MainWindow::kSelectedMark));
    auto *readButton = window.findChild<QPushButton *>("btnRead");

    // The service polls the reader: a message instead of a run.
    const auto seen = test::answerMessage(QMessageBox::Ok);
    // The answer is set up before the click so the modal message is closed with Ok instead of
    // blocking the test.
    window.btnReadClick();
    EXPECT_TRUE(seen->seen);
    EXPECT_EQ(seen->caption, "Message");
    EXPECT_EQ(seen->text,
              readerBusyText("NAME001", QStringLiteral("plova-monitor (process %1)").arg(service.processId())));
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(readButton->text(), "Read TAG");
    EXPECT_EQ(window.cellText(0, ColDate), "") << "the window did not read";

    service.process().terminate();
    ASSERT_EQ(service.waitForExit(15000), 0);

    // Once the service has gone the window reads; a service started
    // meanwhile ends at once, naming the window's program.
    MonitorProcess second;
    // Stays empty if the second service never starts, so the status check below fails rather than
    // passing by default.
    std::optional<int> secondStatus;
    QTimer whileReading;
    whileReading.setInterval(20);
    QObject::connect(&whileReading, &QTimer::timeout, [&] {
        // Wait until the window has made ten of the tones counted here, or the clock passes 30000,
        // so the window is reading when the second service starts.
        if (tone.count(1000, 5) < 10 && clock.now() < 30000)
            return;
        whileReading.stop();
        if (second.start(home, {"--reader", "NAME001"}))
            secondStatus = second.waitForExit();
        window.btnReadClick();
    });
    whileReading.start();
    // readUntilEnded makes the first click that starts the run; the timer's click above ends it.
    ASSERT_TRUE(test::readUntilEnded(window, *monitor));

    EXPECT_FALSE(monitor->isRunning());
    EXPECT_GE(tone.count(1000, 5), 10);
    EXPECT_NE(window.cellText(0, ColDate), "");
    EXPECT_EQ(secondStatus, 6);
    // The holder named is this test's own process, since the window runs inside it.
    EXPECT_EQ(
        second.errorOutput().trimmed(),
        "plova-monitor: "
            + readerBusyText("NAME001",
                             QStringLiteral("plova-temperature (process %1)").arg(QCoreApplication::applicationPid())));
}

} // namespace
} // namespace plova
