// The main window says when the reader stops answering: its loop in place on
// a virtual clock against an in-memory reader.
#include "MainGrid.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/FakePump.h"
#include "support/FakeReaderLine.h"
#include "support/TagFrames.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"
#include "ui/TagGrid.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::gridText;

// The fake reader alternates between these two tags.
const QByteArray kFridge = "E004010000000001";
const QByteArray kRoom = "E004010000000002";

// One row of the grid at one moment: its Time text and the colour of its temperature cell.
struct RowLook
{
    QString time;
    QColor text;
};

TEST(ReaderLostTest, StatusBarAndGridSayWhenTheReaderIsNotAnsweringUntilItAnswersAgain)
{
    AppContext context;
    context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
    QDir().mkpath(context.paths.dataFolder);
    const IniFile settings(context.paths.settingsFile);
    const QList<TagEntry> tags{{"Fridge", QString::fromLatin1(kFridge)}, {"Room", QString::fromLatin1(kRoom)}};
    TagRegistry(settings).save(tags, tags.first(), 0, "NAME001");
    // The window needs a reader named in its settings before the run can start.
    settings.writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");

    // Answers until 3 s, silent until 12 s, then answers again.
    test::FakePump pump;
    test::FakeReaderLine line{pump};
    // Flips on each answered read, so the answers alternate Fridge, Room, Fridge and so on.
    bool fridgeNext = false;
    line.answerRequests(
        [&](const QByteArray &command) {
            // The A0 request is acknowledged even during the silent spell, so only the tag reads
            // go unanswered.
            if (command == "A0")
                return test::kAcknowledgement;
            // An empty answer counts as no reply from the reader.
            if (pump.now() >= 3000 && pump.now() < 12000)
                return QByteArray();
            fridgeNext = !fridgeNext;
            return test::kind1(fridgeNext ? kFridge : kRoom, 5);
        },
        2);
    MainWindow window(context);
    auto installed = std::make_unique<MainWindowMonitor>(window, line.ports(), &pump);
    MainWindowMonitor *monitor = installed.get();
    window.setMonitor(std::move(installed));
    window.show();
    // Selecting every row means both tags are polled and both rows can go grey.
    for (int row = 0; row < window.tags().rowCount(); ++row)
        window.tags().setSelected(row, true);

    // The label is looked up on each call because it may not exist yet; the check at 2900 allows
    // for a null.
    const auto lostLabel = [&] { return window.statusBar()->findChild<QLabel *>("sbReaderLost"); };
    const auto look = [&](int row) {
        const QModelIndex cell = test::mainGrid(window).model()->index(row, ColTemperature);
        return RowLook{gridText(window, row, ColTime),
                       cell.isValid() ? cell.data(Qt::ForegroundRole).value<QBrush>().color() : QColor()};
    };
    // A default brush's colour is the foreground the rows must return to once answers resume.
    const QColor normal = QBrush().color();
    QString textWhileLost, timeBeforeLoss;
    bool shownWhileLost = false, hiddenWhileAnswering = true;
    std::vector<RowLook> rowsWhileLost, rowsAfter;
    // Just before the silence starts at 3000, this records the last time shown on row 0.
    pump.at(2900, [&] {
        timeBeforeLoss = gridText(window, 0, ColTime);
        hiddenWhileAnswering = !lostLabel() || !lostLabel()->isVisible();
    });
    // 11000 falls inside the silent spell, so the label and the grey rows should be showing.
    pump.at(11000, [&] {
        ASSERT_NE(lostLabel(), nullptr);
        shownWhileLost = lostLabel()->isVisible();
        textWhileLost = lostLabel()->text();
        rowsWhileLost = {look(0), look(1)};
    });
    pump.at(16000, [&] { // the exchange under way at 12 s waits out its time limit
        rowsAfter = {look(0), look(1)};
        monitor->startOrStop();
    });
    // Starts the run on the virtual clock; the checks below rely on the run having been stopped by
    // the call scheduled at 16000.
    monitor->startOrStop();

    EXPECT_TRUE(hiddenWhileAnswering);
    EXPECT_TRUE(shownWhileLost);
    EXPECT_TRUE(QRegularExpression("^Reader not answering since \\d\\d:\\d\\d:\\d\\d$").match(textWhileLost).hasMatch())
        << qPrintable(textWhileLost);
    EXPECT_TRUE(lostLabel()->styleSheet().contains("red"));
    ASSERT_EQ(rowsWhileLost.size(), 2u);
    for (const RowLook &row : rowsWhileLost) {
        EXPECT_EQ(row.text, QColor(TagGrid::kStaleRowColour)) << "greyed";
        EXPECT_FALSE(row.time.isEmpty()) << "the last time is kept";
    }
    // While the reader is silent, row 0 still shows the time taken at 2900.
    EXPECT_EQ(rowsWhileLost[0].time, timeBeforeLoss);
    ASSERT_EQ(rowsAfter.size(), 2u);
    for (const RowLook &row : rowsAfter)
        EXPECT_EQ(row.text, normal) << "back to normal with the next answer";
    // After the reader answers again, the label is hidden again.
    EXPECT_FALSE(lostLabel()->isVisible());
}

// The status bar's lasting words are cut rather than widen the window past
// the screen; their tool tips hold them whole.
TEST(ReaderLostTest, ALongStatusNoteNeverWidensTheWindow)
{
    AppContext context;
    context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
    QDir().mkpath(context.paths.dataFolder);
    test::FakePump pump;
    test::FakeReaderLine line{pump};
    MainWindow window(context);
    auto installed = std::make_unique<MainWindowMonitor>(window, line.ports(), &pump);
    MainWindowMonitor *monitor = installed.get();
    window.setMonitor(std::move(installed));
    window.show();
    const int width = window.width();
    // Repeated four times, the note is far wider than the window.
    const QString note = QStringLiteral("Readings at or below 0 °C are not charted: ").repeated(4);
    monitor->showStatusNote(note);
    // Showing the lost label as well puts two labels in the status bar that compete for its width.
    monitor->readerAnswering(false, QDateTime::currentDateTime());
    // Runs the pending layout requests so any widening happens before the width is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window.width(), width);
    auto *label = window.statusBar()->findChild<QLabel *>("sbMainNote");
    ASSERT_NE(label, nullptr);
    // The tool tip holds the whole note, even though the label shows it cut.
    EXPECT_EQ(label->toolTip(), note);
}

} // namespace
} // namespace plova
