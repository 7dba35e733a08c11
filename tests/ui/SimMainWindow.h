#pragma once

// The real main window and loop against the simulated reader over loopback
// TCP, for the loop tests of this folder.

#include "../monitor/LoopTestSupport.h"
#include "link/QtPump.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QDir>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <span>

namespace plova::test {

// One tag the simulator serves and the settings file registers.
struct SimTag
{
    const char *uid;
    const char *name;
    const char *fields; // the simulator's tag fields besides uid and name
    bool selected;
};

struct SimMainWindow
{
    std::unique_ptr<MainWindow> window;
    MainWindowMonitor *monitor = nullptr;
};

// Starts the simulator with the tags (and further arguments), makes it the
// reader in use and registers the tags in the settings file. False when the
// simulator does not start.
inline bool startSimReader(ReaderSimProcess &sim, const AppContext &context, std::span<const SimTag> tags,
                           const QStringList &arguments)
{
    QStringList all{"--tcp", "127.0.0.1:0"};
    for (const SimTag &tag : tags)
        all << "--tag" << QStringLiteral("uid=%1 name=%2 %3").arg(tag.uid, tag.name, tag.fields);
    if (!sim.start(all + arguments))
        return false;
    const IniFile settings(context.paths.settingsFile);
    settings.writeString("MAIN", "READER", QStringLiteral("NAME001,Sim,1,127.0.0.1,%1,0,0,0").arg(sim.tcpPort()));
    int key = 0;
    for (const SimTag &tag : tags)
        settings.writeString("Tag", QStringLiteral("%1").arg(++key, 4, 10, QLatin1Char('0')),
                             QStringLiteral("NAME001,%1,%2").arg(tag.name, tag.uid));
    return true;
}

// The main window with its loop, shown, the selected tags marked for reading.
inline SimMainWindow openSimMainWindow(AppContext &context, std::span<const SimTag> tags)
{
    SimMainWindow opened;
    opened.window = std::make_unique<MainWindow>(context);
    auto installed = std::make_unique<MainWindowMonitor>(*opened.window);
    opened.monitor = installed.get();
    opened.window->setMonitor(std::move(installed));
    opened.window->show();
    for (int row = 0; row < opened.window->tagRowCount() && row < int(tags.size()); ++row)
        if (tags[std::size_t(row)].selected)
            opened.window->setCellText(row, ColSelected, QString::fromLatin1(MainWindow::kSelectedMark));
    return opened;
}

// Clicks "Read TAG" and returns once the run it starts has ended entirely
// (the caller's timers click again); false when it has not within the bound.
inline bool readUntilEnded(MainWindow &window, const TagMonitor &monitor, int boundMs = 90000)
{
    window.btnReadClick();
    return QTest::qWaitFor([&] { return !monitor.isRunning(); }, boundMs);
}

// The fixture of the loop tests that run the real window against the
// simulator: skipped without one; open() starts it and opens the window.
class SimWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ReaderSimProcess::available())
            GTEST_SKIP() << "PLOVA_READER_SIM is not set";
        context.paths = AppPaths::under(freshFolder(QStringLiteral("docs")));
        QDir().mkpath(context.paths.dataFolder);
        context.tone = &tone;
    }

    void open(std::span<const SimTag> tags, const QStringList &arguments)
    {
        ASSERT_TRUE(startSimReader(sim, context, tags, arguments)) << qPrintable(sim.errorOutput());
        SimMainWindow opened = openSimMainWindow(context, tags);
        window = std::move(opened.window);
        monitor = opened.monitor;
    }

    QtPump clock;
    RecordingTone tone{clock};
    AppContext context;
    ReaderSimProcess sim;
    std::unique_ptr<MainWindow> window;
    MainWindowMonitor *monitor = nullptr;
};

} // namespace plova::test
