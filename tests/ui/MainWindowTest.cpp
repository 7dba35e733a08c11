/*
 * Widget tests of MainWindow, built on an AppContext whose paths point at a freshly prepared
 * folder for each test. Settings are written through IniFile before a window is made, since the
 * window reads reader and tags when it starts, and reload() rereads them. Dialogs and message
 * boxes are answered by whenModal, answerMessage and pressEnterInMessage. These are armed before
 * the action that opens the box, because the box blocks in its own event loop. FakeMonitor
 * replaces the monitoring loop through setMonitor; it counts what the window asks and runs a
 * callback in the middle of a run, so tests can close or exit while reading.
 */
#include "ui/MainWindow.h"
#include "MainGrid.h"
#include "ModalDriver.h"
#include "alarm/LoginName.h"
#include "datalog/AlarmJournal.h"
#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "settings/TagLimitStore.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"
#include "ui/BusyLamp.h"
#include "ui/DataLogViewer.h"
#include "ui/ReaderDialog.h"
#include "ui/ReaderListWindow.h"
#include "ui/TagLimitsDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace plova;
using namespace plova::test;

namespace {

// The MAIN/READER value is the reader key followed by the same fields storeReader writes under
// MX530, which is how the status bar text below is derived from it.
const QString kReaderValue = QStringLiteral("NAME001,Reader001,0,/dev/ttyS0,115200,n,8,1");
// The status bar's rendering of that reader: name, then port and line settings in brackets. The
// leading spaces are part of the expected text.
const QString kReaderText = QStringLiteral("        Reader001[/dev/ttyS0:115200,n,8,1]");

// A live chart of the window, found by the names its parts keep.
struct LiveChartSeen
{
    QChart *chart = nullptr;
    QValueAxis *axisY = nullptr;
    QLineSeries *limitLow = nullptr;
    QLineSeries *limitHigh = nullptr;
};

// Chart 1 is the temperature chart and chart 2 the humidity chart, as the tests below use them.
// The limit series are picked out by their object names SeriesMinN and SeriesMaxN; one not found
// stays nullptr.
LiveChartSeen liveChart(const QWidget &window, int number)
{
    LiveChartSeen seen;
    seen.chart = window.findChild<QChartView *>(QStringLiteral("Chart%1").arg(number))->chart();
    // The first vertical axis only; it becomes nullptr if that axis is not a QValueAxis.
    seen.axisY = qobject_cast<QValueAxis *>(seen.chart->axes(Qt::Vertical).value(0));
    for (QAbstractSeries *series : seen.chart->series()) {
        if (series->objectName() == QStringLiteral("SeriesMin%1").arg(number))
            seen.limitLow = qobject_cast<QLineSeries *>(series);
        else if (series->objectName() == QStringLiteral("SeriesMax%1").arg(number))
            seen.limitHigh = qobject_cast<QLineSeries *>(series);
    }
    return seen;
}

int countReadings(const QString &path)
{
    const QString count = test::sqlValue(path, QStringLiteral("SELECT COUNT(*) FROM RFIDIOData"));
    // A null result becomes -1, which no row count equals, so checks for 0 or 1 readings fail
    // rather than pass when the query gave nothing.
    return count.isNull() ? -1 : count.toInt();
}

// A stand-in for the monitoring loop: records what the window asks of it.
class FakeMonitor : public TagMonitor
{
public:
    std::function<void()> duringRun; // what happens while a run pumps events
    // Set before duringRun is called, so isRunning reads true inside the callback, as it would
    // while a real loop runs.
    bool running = false;
    int stopRequests = 0;
    int releaseDisplaysCalls = 0;
    int releaseAllCalls = 0;
    QHash<QString, QWidget *> chartWindows;

    // Toggles like the Read button. A call while running only counts a stop request and returns,
    // so duringRun runs once per start and never on a stop.
    void startOrStop() override
    {
        if (running) {
            running = false;
            ++stopRequests;
            return;
        }
        running = true;
        if (duringRun)
            duringRun();
    }
    bool isRunning() const override { return running; }
    // QHash::value gives nullptr for a UID with no entry, which stands for a tag whose chart
    // window does not exist.
    QWidget *chartWindowFor(const QString &uid) const override { return chartWindows.value(uid); }
    void releaseDisplays() override { ++releaseDisplaysCalls; }
    void releaseAll() override { ++releaseAllCalls; }
    // Alarm acknowledgement and bar raisers are not observed by these tests, so they do nothing
    // and return an empty list.
    void limitAcknowledged(Quantity, LimitSide, const QString &) override {}
    QList<AlarmTracker::Raiser> barRaisers(Quantity, LimitSide) const override { return {}; }
    // Keeps the last limits handed over for each UID; a second change for the same UID replaces
    // the first.
    void tagLimitsChanged(const QString &uid, const std::optional<TagLimits> &own) override
    {
        changedLimits.insert(uid, own);
    }
    QHash<QString, std::optional<TagLimits>> changedLimits;
};

// Each test gets its own data folder, so settings, data log and journal start fresh and tests
// cannot see one another's files.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.paths = AppPaths::under(freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
    }

    // Builds a new IniFile on the settings path at each call, so a check reads the file as the
    // window last left it.
    IniFile settings() const { return IniFile(context.paths.settingsFile); }
    void storeReader() const
    {
        settings().writeString(QStringLiteral("MX530"), QStringLiteral("NAME001"),
                               QStringLiteral("Reader001,0,/dev/ttyS0,115200,n,8,1"));
        settings().writeString(QStringLiteral("MAIN"), QStringLiteral("READER"), kReaderValue);
    }
    // The value ties the tag to reader NAME001. Keys are numbered, and the window lists them in
    // order only until the first missing number.
    void storeTag(const char *key, const char *name, const char *uid) const
    {
        settings().writeString(QStringLiteral("Tag"), QString::fromLatin1(key),
                               QStringLiteral("NAME001,%1,%2").arg(QLatin1String(name), QLatin1String(uid)));
    }
    // The window as the program shows it, with a reader set up so that the
    // reader list stays closed.
    std::unique_ptr<MainWindow> shownWindow()
    {
        auto window = std::make_unique<MainWindow>(context);
        window->show();
        return window;
    }
    // A missing widget is reported with its name but does not end the test; the pointer comes back
    // null, and callers that dereference it assert first.
    template<class T>
    T *child(const MainWindow &window, const char *name)
    {
        T *child = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The texts of all GridColumnCount cells of one grid row, for comparing a whole row at once.
    QStringList row(const MainWindow &window, int row)
    {
        QStringList cells;
        for (int c = 0; c < GridColumnCount; ++c)
            cells << gridText(window, row, c);
        return cells;
    }

    AppContext context;
};

// With a reader stored, the window opens without the reader list, so every control can be checked
// at once.
TEST_F(MainWindowTest, LayoutHasEveryNamedControlAndHiddenCommands)
{
    storeReader();
    auto window = shownWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plova Temperature [2008-05-22]"));
    EXPECT_EQ(window->size(), QSize(760, 580));

    auto *grid = child<QTableView>(*window, "grdUID");
    ASSERT_NE(grid, nullptr);
    const QStringList titles = {"NO", "Name", "UID", "Date", "Time", "Temperature", "Humidity", "Selected"};
    const int widths[] = {30, 63, 135, 81, 62, 92, 64, 68}; // the least each column gets
    ASSERT_EQ(grid->model()->columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_GE(grid->columnWidth(c), widths[c]) << c;
    }

    const struct
    {
        const char *name;
        const char *text;
        bool visible;
    } buttons[] = {
        {"btnRead", "Read TAG", true},      {"btnDataBase", "Data Log", true},  {"btnReader", "Reader Setup", true},
        {"btnTag", "Add Tag", true},        {"btnClear", "Clear[All]", true},   {"btnExit", "&Exit", true},
        {"btnReport", "Report", false},     {"btnSave", "Save", false},         {"btnLoad", "Load", false},
        {"btnChart", "Chart", false},       {"btnFile", "File", false},         {"btnTagLog", "Tag Log", false},
        {"btnConfirmT1", "confirm", false}, {"btnConfirmT2", "confirm", false}, {"btnConfirmH1", "confirm", false},
        {"btnConfirmH2", "confirm", false}, {"btnPrintT", "Print", false},      {"btnPrintH", "Print", false},
    };
    for (const auto &b : buttons) {
        auto *button = child<QPushButton>(*window, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.text)) << b.name;
        // isVisibleTo the window rather than isVisible, so the check reflects the window's own
        // layout and not whether a tab page is on screen.
        EXPECT_EQ(button->isVisibleTo(window.get()), b.visible) << b.name;
    }
    for (const char *hidden : {"edFile", "Edit1", "UpMin", "Edit2", "UpMax", "cbx3DT", "cbx3DH"}) {
        auto *widget = child<QWidget>(*window, hidden);
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisibleTo(window.get())) << hidden;
    }
    // The hidden file edit still holds the default CSV path from the context.
    EXPECT_EQ(child<QLineEdit>(*window, "edFile")->text(), context.paths.defaultCsv);

    const struct
    {
        const char *name;
        int minimum, maximum, value;
    } bars[] = {{"sbRecord", 50, 500, 100},
                {"sbMinT", 1, 99, 20},
                {"sbMaxT", 2, 100, 30},
                {"sbMinH", 1, 99, 40},
                {"sbMaxH", 2, 100, 60}};
    for (const auto &b : bars) {
        auto *bar = child<QScrollBar>(*window, b.name);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->minimum(), b.minimum) << b.name;
        EXPECT_EQ(bar->maximum(), b.maximum) << b.name;
        EXPECT_EQ(bar->value(), b.value) << b.name;
    }
    EXPECT_EQ(child<QLabel>(*window, "pnlRecord")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QLabel>(*window, "pnlMaxH")->text(), QStringLiteral("60"));

    // The axis spans one unit beyond each limit: temperature limits 20 and 30 give 19 to 31, and
    // humidity limits 40 and 60 give 39 to 61.
    const LiveChartSeen temperature = liveChart(*window, 1);
    EXPECT_EQ(temperature.axisY->min(), 19);
    EXPECT_EQ(temperature.axisY->max(), 31);
    EXPECT_EQ(liveChart(*window, 2).axisY->min(), 39);
    EXPECT_EQ(liveChart(*window, 2).axisY->max(), 61);
    EXPECT_EQ(temperature.limitHigh->name(), QStringLiteral("Max"));
    EXPECT_EQ(temperature.limitLow->name(), QStringLiteral("Min"));

    const QMenuBar *menu = window->menuBar();
    QStringList visibleMenus;
    for (QAction *action : menu->actions()) {
        if (action->isVisible())
            visibleMenus << action->text();
    }
    // Only visible menu actions are compared; the trailing space in "Reader " is part of the
    // expected text.
    EXPECT_EQ(visibleMenus, QStringList({"Reader ", "Alarm", "Central Database", "Clear", "&Exit"}));
    EXPECT_EQ(window->statusText(), kReaderText);
}

// A larger screen scale draws every font bigger: the grid's UID column and
// the live charts' legends keep a UID and a sixteen-character name with its
// lowest and highest readings whole, at the default size and as fonts grow.
TEST_F(MainWindowTest, UidColumnAndLiveLegendsKeepTheirTextsWholeAsTheFontGrows)
{
    storeReader();
    auto window = shownWindow();
    auto *grid = child<QTableView>(*window, "grdUID");
    auto *tabs = child<QTabWidget>(*window, "pcMain");
    const QString uid = QStringLiteral("E00486D8DA1DF1A7");
    const struct
    {
        const char *legend;
        const char *page;
        const char *line;
    } legends[] = {
        {"lstLegendT", "tsTemperature", "Vaccine fridge B  Min:-20.00  Max:-18.00"},
        {"lstLegendH", "tsHumidity", "Vaccine fridge B  Min:100.00%  Max:100.00%"},
    };
    // The grid font is grown by 0, 3 and 6 pixels in turn, and each size must still fit a full UID
    // in the UID column.
    const int gridPixels = grid->font().pixelSize();
    for (const int grow : {0, 3, 6}) {
        QFont gridFont = grid->font();
        gridFont.setPixelSize(gridPixels + grow);
        grid->setFont(gridFont);
        // The grid's tab is brought up and events processed so it is laid out at the new font
        // before its column is measured.
        tabs->setCurrentWidget(grid->parentWidget());
        QApplication::processEvents();
        EXPECT_GE(grid->columnWidth(2), QFontMetrics(grid->font()).horizontalAdvance(uid)) << grow;

        for (const auto &l : legends) {
            auto *legend = child<QListWidget>(*window, l.legend);
            QFont legendFont = window->font();
            legendFont.setPixelSize(window->font().pixelSize() + grow);
            legend->setFont(legendFont);
            // Thirty lines make the list scroll, so the viewport is measured with its vertical
            // scroll bar taking room.
            legend->clear();
            QPixmap swatch(14, 14);
            swatch.fill(Qt::darkGreen);
            for (int i = 0; i < 30; ++i) // enough lines to scroll
                new QListWidgetItem(QIcon(swatch), QString::fromLatin1(l.line), legend);
            tabs->setCurrentWidget(child<QWidget>(*window, l.page));
            QApplication::processEvents();
            // The first item's size hint covers the swatch icon and the whole text; the viewport
            // must be at least that wide.
            const int needed = legend->sizeHintForIndex(legend->model()->index(0, 0)).width();
            EXPECT_LE(needed, legend->viewport()->width()) << l.legend << " " << grow;
        }
    }
}

TEST_F(MainWindowTest, FirstStartOpensReaderListAndDefaultReaderBecomesActive)
{
    // The setup dialog in add mode is expected to keep the first serial port offered, so the saved
    // values are built from it.
    const QString firstPort = serialPortChoices().first();
    bool listClosed = false;
    QString setupCaption;
    int listedRows = -1;
    whenModal<ReaderDialog>([&](ReaderDialog *setup) {
        setupCaption = setup->windowTitle();
        // Armed inside the setup handler, because the reader list opens only after the setup
        // dialog has closed.
        whenModal<ReaderListWindow>([&](ReaderListWindow *list) {
            listedRows = int(list->rows().size());
            click(list, "btnExit");
            listClosed = true;
        });
        click(setup, "btnOk");
    });
    auto window = std::make_unique<MainWindow>(context);
    window->show();
    // The dialogs open from the event loop after show, so the test waits, for up to ten seconds,
    // until the list has been closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));

    EXPECT_EQ(setupCaption, QStringLiteral("Reader Setup [ADD MODE]"));
    EXPECT_EQ(listedRows, 1);
    EXPECT_EQ(settings().readString("MX530", "NAME001"), "Reader001,0," + firstPort + ",115200,n,8,1");
    EXPECT_EQ(settings().readString("MAIN", "READER"), "NAME001,Reader001,0," + firstPort + ",115200,n,8,1");
    EXPECT_EQ(window->statusText(), "        Reader001[" + firstPort + ":115200,n,8,1]");
    EXPECT_EQ(context.reader.key, QStringLiteral("NAME001"));
}

TEST_F(MainWindowTest, FirstStartCancelledLeavesEmptyStatusBar)
{
    bool listClosed = false;
    // Cancelling the setup still leads to the reader list, which is closed with Exit.
    whenModal<ReaderDialog>([&](ReaderDialog *setup) {
        whenModal<ReaderListWindow>([&](ReaderListWindow *list) {
            click(list, "btnExit");
            listClosed = true;
        });
        click(setup, "btnCancel");
    });
    auto window = shownWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));
    EXPECT_EQ(window->statusText(), QString());
    EXPECT_FALSE(context.reader.isSet());
    // A cancelled first start saves no reader, so MAIN/READER stays empty and context.reader stays
    // unset.
    EXPECT_TRUE(settings().readString("MAIN", "READER").isEmpty());
}

// Keys 0001, 0002, 0003 and 0005 are stored. 0002 repeats the UID of 0001, and 0004 is missing, so
// the first start lists only Tank 1 and Freezer.
TEST_F(MainWindowTest, ReloadListsEachUidOnceAndStopsAtTheFirstGap)
{
    storeReader();
    storeTag("0001", "Tank 1", "0000000000000001");
    storeTag("0002", "Copy", "0000000000000001");
    storeTag("0003", "Freezer", "00000000000000AB");
    storeTag("0005", "Beyond gap", "0000000000000005");
    auto window = shownWindow();

    ASSERT_EQ(gridRowCount(*window), 2);
    // The NO column counts grid rows, not keys: Freezer, under key 0003, shows 2.
    EXPECT_EQ(row(*window, 0), QStringList({"1", "Tank 1", "0000000000000001", "", "", "", "", ""}));
    EXPECT_EQ(row(*window, 1), QStringList({"2", "Freezer", "00000000000000AB", "", "", "", "", ""}));
    EXPECT_EQ(child<QTableView>(*window, "grdUID")->currentIndex().row(), 0);
    EXPECT_EQ(child<QTabWidget>(*window, "pcMain")->currentWidget()->objectName(), QStringLiteral("tsLog"));

    // A reload rebuilds the grid: values written since are gone.
    window->tags().writeReading(QStringLiteral("0000000000000001"), Moment::of(QDateTime::currentDateTime()),
                                QStringLiteral("25.00"), QString());
    storeTag("0004", "Filled", "0000000000000004");
    window->reload();
    // With 0004 filled, the gap is gone and the reload lists 0001, 0003, 0004 and 0005; the
    // duplicate 0002 is still left out, so there are four rows and Beyond gap is the fourth.
    ASSERT_EQ(gridRowCount(*window), 4);
    EXPECT_EQ(gridText(*window, 0, ColTemperature), QString());
    EXPECT_EQ(gridText(*window, 3, ColName), QStringLiteral("Beyond gap"));
}

TEST_F(MainWindowTest, LimitBarsPushTheirPartnerAndSetTheAxis)
{
    storeReader();
    const struct
    {
        const char *bar;
        Qt::Key key; // Home and End move a scroll bar to its ends
        const char *partner;
        int partnerValue;
        int axisMin, axisMax;
        int chart;
    } cases[] = {
        {"sbMinT", Qt::Key_End, "sbMaxT", 100, 98, 101, 0},
        {"sbMaxT", Qt::Key_Home, "sbMinT", 1, 0, 3, 0},
        {"sbMinH", Qt::Key_End, "sbMaxH", 100, 98, 101, 1},
        {"sbMaxH", Qt::Key_Home, "sbMinH", 1, 0, 3, 1},
    };
    for (const auto &c : cases) {
        // Each case changes the limits held in context.monitor, so they are reset before a new
        // window reads them.
        context.monitor = MonitorSettings();
        auto window = shownWindow();
        // Both titles are set to a known text, so the check can tell which chart's title a bar
        // move empties.
        liveChart(*window, 1).chart->setTitle(QStringLiteral("reading"));
        liveChart(*window, 2).chart->setTitle(QStringLiteral("reading"));
        auto *bar = child<QScrollBar>(*window, c.bar);
        QTest::keyClick(bar, c.key);

        EXPECT_EQ(child<QScrollBar>(*window, c.partner)->value(), c.partnerValue) << c.bar;
        const LiveChartSeen live = liveChart(*window, c.chart + 1);
        EXPECT_EQ(live.axisY->min(), c.axisMin) << c.bar;
        EXPECT_EQ(live.axisY->max(), c.axisMax) << c.bar;
        // Moving a temperature bar empties the temperature title; the
        // humidity title names the last reading and stays.
        EXPECT_EQ(liveChart(*window, 1).chart->title(), c.chart == 0 ? QString() : QStringLiteral("reading"));
        EXPECT_EQ(liveChart(*window, 2).chart->title(), QStringLiteral("reading")) << c.bar;
        // The limits land in context.monitor as well as on the bars, always one apart after a
        // push, and the axis minimum is one below the low limit.
        const int low = c.chart == 0 ? context.monitor.temperatureLow : context.monitor.humidityLow;
        const int high = c.chart == 0 ? context.monitor.temperatureHigh : context.monitor.humidityHigh;
        EXPECT_EQ(high - low, 1) << c.bar;
        EXPECT_EQ(low, c.axisMin + 1) << c.bar;
    }
}

TEST_F(MainWindowTest, SubZeroOptionWidensTheTemperatureBarsAndIsKeptInItsOwnSection)
{
    storeReader();
    QFile file(context.paths.settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes before the change are kept, so the check can prove the option is only
    // appended as a new section.
    const QByteArray before = file.readAll();
    file.close();

    auto window = shownWindow();
    auto *option = child<QAction>(*window, "mnuSubZero");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), QStringLiteral("Sub-zero temperatures"));
    EXPECT_TRUE(option->isCheckable());
    EXPECT_FALSE(option->isChecked()) << "off by default";
    auto *lowT = child<QScrollBar>(*window, "sbMinT");
    auto *highT = child<QScrollBar>(*window, "sbMaxT");
    EXPECT_EQ(std::pair(lowT->minimum(), highT->minimum()), std::pair(1, 2));

    option->trigger();
    EXPECT_TRUE(context.monitor.subZero);
    EXPECT_TRUE(readSubZero(settings()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    file.close();
    EXPECT_TRUE(after.startsWith(before)) << "the sections already there stay as they were";
    EXPECT_TRUE(after.contains("[Options]")) << after.constData();
    // With the option on, the low bar runs from -60 to 99 and the high bar from -59 to 100,
    // keeping the high limit at least one above the low.
    EXPECT_EQ(std::pair(lowT->minimum(), lowT->maximum()), std::pair(-60, 99));
    EXPECT_EQ(std::pair(highT->minimum(), highT->maximum()), std::pair(-59, 100));
    EXPECT_EQ(child<QScrollBar>(*window, "sbMinH")->minimum(), 1) << "humidity limits stay above 0";

    // A freezer's limits: whole degrees, the sign in the panels, low below high.
    QTest::keyClick(highT, Qt::Key_Home);
    // Home takes the high bar to -59, which pushes the low bar to -60; the axis then starts at
    // -61.
    EXPECT_EQ(highT->value(), -59);
    EXPECT_EQ(lowT->value(), -60) << "pushed below the high limit";
    EXPECT_EQ(child<QLabel>(*window, "pnlMinT")->text(), QStringLiteral("-60"));
    EXPECT_EQ(child<QLabel>(*window, "pnlMaxT")->text(), QStringLiteral("-59"));
    EXPECT_EQ(std::pair(context.monitor.temperatureLow, context.monitor.temperatureHigh), std::pair(-60, -59));
    EXPECT_EQ(liveChart(*window, 1).axisY->min(), -61);

    // No change of the rule while a loop runs.
    window->setLimitBarsEnabled(false);
    EXPECT_FALSE(option->isEnabled());
    window->setLimitBarsEnabled(true);
    EXPECT_TRUE(option->isEnabled());

    // Off again: the limits come back above 0.
    option->trigger();
    EXPECT_FALSE(context.monitor.subZero);
    EXPECT_FALSE(readSubZero(settings()));
    // Turning the option off brings the limits back into the ranges above zero: -60 and -59 become
    // 1 and 2.
    EXPECT_EQ(std::pair(context.monitor.temperatureLow, context.monitor.temperatureHigh), std::pair(1, 2));
    EXPECT_EQ(child<QLabel>(*window, "pnlMinT")->text(), QStringLiteral("1"));
    EXPECT_EQ(lowT->minimum(), 1);

    // The program reads the option at start; a window opened on it shows it.
    context.monitor.subZero = true;
    auto next = shownWindow();
    EXPECT_TRUE(child<QAction>(*next, "mnuSubZero")->isChecked());
    EXPECT_EQ(child<QScrollBar>(*next, "sbMinT")->minimum(), -60);
}

TEST_F(MainWindowTest, RecordBarSetsTheMaxRecordCount)
{
    storeReader();
    auto window = shownWindow();
    auto *bar = child<QScrollBar>(*window, "sbRecord");
    QTest::keyClick(bar, Qt::Key_End);
    // End takes the record bar to its maximum of 500, which reaches both the context and the panel
    // beside the bar.
    EXPECT_EQ(context.monitor.maxRecordCount, 500);
    EXPECT_EQ(child<QLabel>(*window, "pnlRecord")->text(), QStringLiteral("500"));
}

// Four tags are stored, but 0009 lies beyond the gap after 0003, so the grid shows three rows
// while the settings hold four Tag keys. A Clear must remove the unlisted key as well.
class MainWindowClearTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        storeReader();
        storeTag("0001", "A", "000000000000000A");
        storeTag("0002", "B", "000000000000000B");
        storeTag("0003", "C", "000000000000000C");
        storeTag("0009", "Stale", "0000000000000009");
        DataLog log(context.paths.dataLogFile);
        ASSERT_TRUE(log.openAppend());
        // One reading in the data log, so Clear has something to delete and a refusal has
        // something to keep.
        log.append(LogRecord{QStringLiteral("A"), QStringLiteral("000000000000000A"), QDate::currentDate(),
                             QStringLiteral("10:00:00"), 25.5, 0, 1});
        log.closeAppend();
        ASSERT_EQ(countReadings(context.paths.dataLogFile), 1);
        window = shownWindow();
        monitor = new FakeMonitor;
        // The window owns the monitor from here on; the raw pointer stays usable while the window
        // lives.
        window->setMonitor(std::unique_ptr<TagMonitor>(monitor));
        ASSERT_EQ(gridRowCount(*window), 3);
    }

    std::unique_ptr<MainWindow> window;
    // Not owning: the window holds the FakeMonitor through the unique_ptr handed to setMonitor.
    FakeMonitor *monitor = nullptr;
};

TEST_F(MainWindowClearTest, YesDeletesReadingsAndEveryTagKey)
{
    auto message = answerMessage(QMessageBox::Yes);
    child<QPushButton>(*window, "btnClear")->click();

    ASSERT_TRUE(message->seen);
    EXPECT_EQ(message->caption, QStringLiteral("Message"));
    EXPECT_EQ(message->text, QStringLiteral("Clear ?  [ It Will Delete All Data Log!! ]  "));
    EXPECT_EQ(gridRowCount(*window), 0);
    // The column count stays at 8: Clear empties the rows but keeps the header.
    EXPECT_EQ(child<QTableView>(*window, "grdUID")->model()->columnCount(), 8);
    EXPECT_TRUE(settings().keys("Tag").isEmpty());
    EXPECT_EQ(countReadings(context.paths.dataLogFile), 0);
    EXPECT_EQ(monitor->releaseDisplaysCalls, 1);
    // The reader setting is not part of what Clear removes.
    EXPECT_EQ(settings().readString("MAIN", "READER"), kReaderValue);
}

// The limits that go with their tags are journalled as changed to none.
TEST_F(MainWindowClearTest, ClearJournalsTheLimitsItRemoves)
{
    // A stored limit set for B, so Clear has a change to journal. The journal line shows the old
    // value, then "-> none".
    ASSERT_TRUE(TagLimitStore(settings()).set("000000000000000B", *TagLimits::parse("2,8,,,0")));
    auto message = answerMessage(QMessageBox::Yes);
    child<QPushButton>(*window, "btnClear")->click();
    ASSERT_TRUE(message->seen);

    EXPECT_TRUE(settings().keys("TagLimit").isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList journal;
    // Events of the last day up to now, for every UID, read back from the journal kept in the data
    // log file.
    for (const AlarmEvent &event : queryAlarmEvents(context.paths.dataLogFile, {QString(), now.addDays(-1), now}))
        journal << QStringLiteral("%1 %2 %3 %4").arg(alarmKindText(event.kind), event.uid, event.name, event.detail);
    EXPECT_EQ(journal, QStringList{"limits changed 000000000000000B B 2,8,,,0 -> none"});
}

TEST_F(MainWindowClearTest, NoOrAStrayEnterKeepsEverything)
{
    for (const bool enter : {false, true}) {
        // Enter is pressed once as well, so an answer that is not Yes, including an accidental key
        // press, must leave everything in place.
        auto message = enter ? pressEnterInMessage() : answerMessage(QMessageBox::No);
        window->btnClearClick();

        ASSERT_TRUE(message->seen) << enter;
        EXPECT_EQ(gridRowCount(*window), 3) << enter;
        EXPECT_EQ(settings().keys("Tag").size(), 4) << enter;
        EXPECT_EQ(countReadings(context.paths.dataLogFile), 1) << enter;
        EXPECT_EQ(monitor->releaseDisplaysCalls, 0) << enter;
    }
}

// Clear either does all of it or nothing: a part that cannot be done keeps
// the grid, the tags and the readings, and a second box says why.
TEST_F(MainWindowClearTest, WhatCannotBeClearedKeepsEverythingAndSaysWhy)
{
    // A folder under the name settingsFile.new, which the case below makes, causes the settings
    // save to fail.
    const QString blockingFolder = context.paths.settingsFile + QStringLiteral(".new");
    const struct
    {
        const char *what;
        std::function<std::function<void()>()> hold; // gives the release
        const char *says;
    } cases[] = {
        {"another program writes to the data log",
         [this] {
             // BEGIN IMMEDIATE takes the data log's write lock from a second connection. The
             // returned release rolls it back, and the shared_ptr keeps the connection alive until
             // then.
             auto holder = std::make_shared<SqliteDb>(context.paths.dataLogFile, SqliteDb::Mode::ReadWrite);
             EXPECT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
             return [holder] { holder->exec(QStringLiteral("ROLLBACK")); };
         },
         "The data log is in use by another program. Nothing was cleared."},
        {"the settings file cannot be saved",
         [&] {
             QDir().mkpath(blockingFolder);
             return [&] { QDir().rmdir(blockingFolder); };
         },
         "Cannot save "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::function<void()> release = c.hold();
        std::shared_ptr<SeenMessage> failure;
        // The answer to the failure box is armed from within the question's handler, so it is
        // waiting when the second box opens.
        auto question = answerMessage(QMessageBox::Yes, [&] { failure = answerMessage(QMessageBox::Ok); });
        child<QPushButton>(*window, "btnClear")->click();
        // Released straight after the click, so the next case and the checks below run on
        // unblocked files.
        release();

        ASSERT_TRUE(question->seen);
        // The failure box may come up after the click returns, so the test waits for it, up to ten
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return failure && failure->seen; }, 10000));
        EXPECT_TRUE(failure->text.startsWith(QLatin1String(c.says))) << failure->text.toStdString();
        // Nothing of the three kinds of data changed, and the displays were not released.
        EXPECT_EQ(gridRowCount(*window), 3);
        EXPECT_EQ(settings().keys("Tag").size(), 4);
        EXPECT_EQ(countReadings(context.paths.dataLogFile), 1);
        EXPECT_EQ(monitor->releaseDisplaysCalls, 0);
    }
}

TEST_F(MainWindowClearTest, RefusedWhileTheLoopRuns)
{
    // Disabling the commands stands for a running loop; with them off, Clear neither asks nor
    // removes anything.
    window->setCommandsEnabled(false);
    window->btnClearClick(); // the menu entry; a message box here would hang
    EXPECT_EQ(gridRowCount(*window), 3);
    EXPECT_EQ(settings().keys("Tag").size(), 4);
}

TEST_F(MainWindowClearTest, GridClicksToggleTheMarkOnlyWhenIdle)
{
    QTableView *grid = child<QTableView>(*window, "grdUID");
    // Clicks land in the middle of the name cell of the given row, in viewport coordinates as the
    // view takes them.
    const auto clickRow = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, ColName));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickRow(1);
    // The mark is six spaces and a v, and it matches the tag's selected flag; a second click on
    // the same row removes both.
    EXPECT_EQ(gridText(*window, 1, ColSelected), QStringLiteral("      v"));
    EXPECT_TRUE(window->tags().isSelected(1));
    EXPECT_FALSE(window->tags().isSelected(0));
    clickRow(1);
    EXPECT_EQ(gridText(*window, 1, ColSelected), QString());

    // While commands are off, a click leaves the mark untouched.
    window->setCommandsEnabled(false);
    clickRow(2);
    EXPECT_EQ(gridText(*window, 2, ColSelected), QString());
    window->setCommandsEnabled(true);
    clickRow(2);
    EXPECT_EQ(gridText(*window, 2, ColSelected), QStringLiteral("      v"));
}

TEST_F(MainWindowClearTest, DoubleClickShowsOnlyAnExistingChartWindow)
{
    QWidget chart;
    // Only tag B has a chart window. Double-clicking A's row must show nothing, and
    // double-clicking B's row must show B's window.
    monitor->chartWindows.insert(QStringLiteral("000000000000000B"), &chart);
    QTableView *grid = child<QTableView>(*window, "grdUID");
    const auto doubleClickRow = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, ColUid));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClickRow(0);
    EXPECT_FALSE(chart.isVisible());
    doubleClickRow(1);
    EXPECT_TRUE(chart.isVisible());
}

// "Tag Limits" for the current row from the "Alarm" menu, and for the row
// under the pointer from the grid's context menu: kept in the settings file,
// handed to the loop and journalled with who changed what.
TEST_F(MainWindowClearTest, TagLimitsAreKeptHandedToTheLoopAndJournalled)
{
    auto *grid = child<QAbstractItemView>(*window, "grdUID");
    // The current row is B's, so the Alarm menu entry edits B's limits.
    grid->setCurrentIndex(grid->model()->index(1, ColName));
    test::whenModal<TagLimitsDialog>([](TagLimitsDialog *dialog) {
        // The refrigerator preset, which the checks expect to give 2,8,,,0 for B.
        dialog->findChild<QPushButton *>(QStringLiteral("btnPresetRefrigerator"))->click();
        dialog->btnOKClick();
    });
    window->findChild<QAction *>(QStringLiteral("mnuTagLimits"))->trigger();

    // From the context menu, over row A.
    QTimer::singleShot(0, [] {
        QWidget *menu = QApplication::activePopupWidget();
        if (!menu) {
            ADD_FAILURE() << "no context menu";
            return;
        }
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    test::whenModal<TagLimitsDialog>([](TagLimitsDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("edHumidityHigh"))->setText(QStringLiteral("70.5"));
        dialog->btnOKClick();
    });
    // Invoked by name with a point over row A, so the context-menu handler must be callable
    // through Qt's meta-object system.
    QMetaObject::invokeMethod(window.get(), "grdUIDContextMenu",
                              Q_ARG(QPoint, grid->visualRect(grid->model()->index(0, ColName)).center()));

    const QString a = QStringLiteral("000000000000000A"), b = QStringLiteral("000000000000000B");
    const TagLimitStore store{settings()};
    EXPECT_EQ(store.get(b), TagLimits::parse("2,8,,,0"));
    EXPECT_EQ(store.get(a), TagLimits::parse(",,,70.5,0"));
    // The loop receives exactly what was stored for each tag.
    EXPECT_EQ(monitor->changedLimits.value(b), store.get(b));
    EXPECT_EQ(monitor->changedLimits.value(a), store.get(a));
    QStringList journal;
    const QDateTime now = QDateTime::currentDateTime();
    for (const AlarmEvent &event : queryAlarmEvents(context.paths.dataLogFile, {QString(), now.addDays(-1), now}))
        journal << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(alarmKindText(event.kind), event.uid, event.name, event.detail,
                            event.operatorName == loginName() ? QStringLiteral("by the login") : event.operatorName);
    EXPECT_EQ(journal, (QStringList{"limits changed 000000000000000A A none -> ,,,70.5,0 by the login",
                                    "limits changed 000000000000000B B none -> 2,8,,,0 by the login"}));
}

TEST_F(MainWindowTest, AddTagWithoutReaderAsksForOneFirst)
{
    // Without show() there is no first-start reader list, so the only dialogs are those the Add
    // Tag button leads to.
    auto window = std::make_unique<MainWindow>(context); // not shown: no reader list of its own
    bool listClosed = false;
    // After the Ok, the setup dialog and then the reader list follow, and are cancelled and exited
    // the same way as on a first start.
    auto message = answerMessage(QMessageBox::Ok, [&] {
        whenModal<ReaderDialog>([&](ReaderDialog *setup) {
            whenModal<ReaderListWindow>([&](ReaderListWindow *list) {
                click(list, "btnExit");
                listClosed = true;
            });
            click(setup, "btnCancel");
        });
    });
    window->findChild<QPushButton *>(QStringLiteral("btnTag"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));
    EXPECT_EQ(message->caption, QStringLiteral("Message"));
    EXPECT_EQ(message->text, QStringLiteral("Setup Reader First !!"));
}

TEST_F(MainWindowTest, ReaderListStaysClosedWhileTheLoopRuns)
{
    storeReader();
    auto window = shownWindow();
    // With commands off, the reader button must open no modal window, so none is active
    // afterwards.
    window->setCommandsEnabled(false);
    window->btnReaderClick(); // a list opening here would never return
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, AlarmsBlinkUntilAcknowledged)
{
    storeReader();
    auto window = shownWindow();
    auto *button = child<QPushButton>(*window, "btnConfirmT2");
    auto *panel = child<QLabel>(*window, "pnlMaxT");
    auto *bar = child<QScrollBar>(*window, "sbMaxT");
    const auto digits = [&] { return panel->palette().color(QPalette::WindowText); };

    // The busy lamp's timer drives the blinking; the test calls its tick directly, so the timing
    // is deterministic.
    window->showBusyLamp(true);
    // raiseAlarm returns true only when it raises an alarm; after an acknowledgement it returns
    // false until resetAlarms.
    ASSERT_TRUE(window->raiseAlarm(Limit::TemperatureHigh));
    EXPECT_TRUE(window->isAlarmed(Limit::TemperatureHigh));
    EXPECT_TRUE(button->isVisibleTo(bar->parentWidget()));
    EXPECT_TRUE(button->geometry().contains(bar->geometry()));

    // The first tick paints the panel's digits in the window's background colour, hiding them; the
    // second paints them red.
    window->tmrBusyTimer();
    EXPECT_EQ(digits(), window->palette().color(QPalette::Window));
    window->tmrBusyTimer();
    EXPECT_EQ(digits(), QColor(Qt::red));

    // A third tick hides the digits again, so the check after the click shows that acknowledging
    // leaves them red and no longer blinking.
    window->tmrBusyTimer();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isVisibleTo(bar->parentWidget()));
    EXPECT_FALSE(window->isAlarmed(Limit::TemperatureHigh));
    EXPECT_TRUE(window->isAcknowledged(Limit::TemperatureHigh));
    EXPECT_EQ(digits(), QColor(Qt::red));
    EXPECT_FALSE(window->raiseAlarm(Limit::TemperatureHigh));
    EXPECT_FALSE(button->isVisibleTo(bar->parentWidget()));

    // The next loop start forgets the acknowledgement.
    window->resetAlarms();
    EXPECT_FALSE(window->isAcknowledged(Limit::TemperatureHigh));
    EXPECT_TRUE(window->raiseAlarm(Limit::TemperatureHigh));
}

// Without a mouse: each bar takes focus, arrows step it, and a screen reader
// names it by its label.
TEST_F(MainWindowTest, LimitAndRecordBarsTakeTheKeyboardAndAreNamedByTheirLabels)
{
    storeReader();
    auto window = shownWindow();
    auto *pages = child<QTabWidget>(*window, "pcMain");
    const std::pair<const char *, const char *> bars[] = {
        {"sbRecord", "Max Record :"}, {"sbMinT", "Temperature Min :"}, {"sbMaxT", "Temperature Max :"},
        {"sbMinH", "Humidity Min :"}, {"sbMaxH", "Humidity Max :"},
    };
    for (const auto &[name, label] : bars) {
        auto *bar = child<QScrollBar>(*window, name);
        EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus) << name;
        // Three levels up from a limit bar is its tab page, which is brought forward so the key
        // clicks reach a shown bar. The record bar's ancestor is not a page, so nothing is
        // switched for it.
        if (QWidget *page = bar->parentWidget()->parentWidget()->parentWidget(); pages->indexOf(page) >= 0)
            pages->setCurrentWidget(page);
        const int before = bar->value();
        // Left lowers the bar by one and Right raises it back.
        QTest::keyClick(bar, Qt::Key_Left);
        EXPECT_EQ(bar->value(), before - 1) << name;
        QTest::keyClick(bar, Qt::Key_Right);
        EXPECT_EQ(bar->value(), before) << name;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(accessible, nullptr) << name;
        // A screen reader must read the bar's name as the label text beside it.
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(label)) << name;
    }
}

// Raised on pages not shown yet, each button lands over its own bar when
// its page comes up, stays there through resizes and keeps its full height.
TEST_F(MainWindowTest, ConfirmButtonsCoverTheirBarsAtEverySize)
{
    storeReader();
    auto window = shownWindow();
    auto *pages = child<QTabWidget>(*window, "pcMain");
    const struct
    {
        Limit limit;
        const char *page, *button, *bar, *panel;
    } limits[] = {
        {Limit::TemperatureLow, "tsTemperature", "btnConfirmT1", "sbMinT", "pnlMinT"},
        {Limit::TemperatureHigh, "tsTemperature", "btnConfirmT2", "sbMaxT", "pnlMaxT"},
        {Limit::HumidityLow, "tsHumidity", "btnConfirmH1", "sbMinH", "pnlMinH"},
        {Limit::HumidityHigh, "tsHumidity", "btnConfirmH2", "sbMaxH", "pnlMaxH"},
    };
    // All four alarms are raised before any of their pages has been shown.
    for (const auto &l : limits)
        ASSERT_TRUE(window->raiseAlarm(l.limit));
    // Sizes larger and smaller than the default are tried in turn; the button must follow its bar
    // after each resize.
    for (const QSize size : {QSize(760, 580), QSize(1200, 900), QSize(620, 480), QSize(900, 700)}) {
        window->resize(size);
        for (const auto &l : limits) {
            pages->setCurrentWidget(child<QWidget>(*window, l.page));
            // Events are processed so the page just brought up has its layout applied before the
            // geometry is read.
            QApplication::processEvents();
            auto *button = child<QPushButton>(*window, l.button);
            auto *bar = child<QScrollBar>(*window, l.bar);
            auto *panel = child<QLabel>(*window, l.panel);
            // All three areas are mapped into window coordinates, since the button, bar and panel
            // may have different parents.
            const QRect buttonArea(button->mapTo(window.get(), QPoint()), button->size());
            const QRect barArea(bar->mapTo(window.get(), QPoint()), bar->size());
            const QRect panelArea(panel->mapTo(window.get(), QPoint()), panel->size());
            EXPECT_TRUE(button->isVisible()) << l.button;
            EXPECT_TRUE(buttonArea.contains(barArea)) << l.button << " at " << size.width();
            EXPECT_FALSE(buttonArea.intersects(panelArea)) << l.button << " at " << size.width();
            EXPECT_GE(button->height(), button->sizeHint().height()) << l.button;
        }
    }
}

TEST_F(MainWindowTest, BusyLampSitsInTheStatusBarAndBlinksRedFirst)
{
    storeReader();
    auto window = shownWindow();
    auto *lamp = child<BusyLamp>(*window, "ShapeImage");
    auto *timer = child<QTimer>(*window, "tmrBusy");
    auto *statusBar = child<QStatusBar>(*window, "sbMain");
    EXPECT_FALSE(lamp->isVisible());

    window->showBusyLamp(true);
    // The lamp is a square six pixels less than the status bar's height, at x 2, centred and
    // lowered by one. On a bar 26 pixels high the side is 20 and y is (26 - 20) / 2 + 1 = 4.
    const int side = statusBar->height() - 6;
    EXPECT_TRUE(lamp->isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(lamp->geometry(), QRect(2, (statusBar->height() - side) / 2 + 1, side, side));
    window->tmrBusyTimer();
    EXPECT_EQ(lamp->colour(), QColor(Qt::red));
    window->tmrBusyTimer();
    EXPECT_EQ(lamp->colour(), QColor(Qt::yellow));

    window->showBusyLamp(false);
    EXPECT_FALSE(lamp->isVisible());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, ClosingDuringALoopWaitsForItToEnd)
{
    storeReader();
    auto window = shownWindow();
    auto *monitor = new FakeMonitor;
    window->setMonitor(std::unique_ptr<TagMonitor>(monitor));
    bool stillOpenAfterClose = false;
    int releasedDuringRun = -1;
    monitor->duringRun = [&] {
        // The close arrives while the window is still inside startOrStop. The window must stay
        // open and must not release the monitor yet.
        window->close(); // arrives while the loop lets events run
        stillOpenAfterClose = window->isVisible();
        releasedDuringRun = monitor->releaseAllCalls;
    };

    window->btnReadClick();

    // The close only asked the loop to stop. After btnReadClick returns, the window is closed with
    // one stop request and releaseAll called once.
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_EQ(releasedDuringRun, 0);
    EXPECT_EQ(monitor->stopRequests, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(monitor->releaseAllCalls, 1);
}

TEST_F(MainWindowTest, MenuExitWhileReadingAsksAndOnlyYesStopsTheRunThenCloses)
{
    storeReader();
    auto window = shownWindow();
    auto *monitor = new FakeMonitor;
    window->setMonitor(std::unique_ptr<TagMonitor>(monitor));
    QAction *exit = window->findChild<QAction *>(QStringLiteral("mnuExit"));
    ASSERT_NE(exit, nullptr);
    std::shared_ptr<SeenMessage> enter, no, yes;
    bool readingAfterNo = false;
    int stopsBeforeYes = -1;
    bool openAfterYes = false;
    // Each answer helper is armed just before its trigger, so the three Exit requests meet Enter,
    // No and Yes in that order, all while the run is in progress.
    monitor->duringRun = [&] {
        enter = pressEnterInMessage();
        exit->trigger();
        no = answerMessage(QMessageBox::No);
        exit->trigger();
        // Enter and No leave the loop running and the window open, with no stop request made.
        readingAfterNo = monitor->running && window->isVisible();
        stopsBeforeYes = monitor->stopRequests;
        yes = answerMessage(QMessageBox::Yes);
        exit->trigger();
        // Yes requests the stop, but the window closes only once the run has returned.
        openAfterYes = window->isVisible();
    };

    window->btnReadClick();

    for (const auto &seen : {enter, no, yes}) {
        ASSERT_TRUE(seen && seen->seen);
        EXPECT_EQ(seen->caption, QStringLiteral("Message"));
        EXPECT_EQ(seen->text, QStringLiteral("Stop reading and exit?"));
    }
    EXPECT_TRUE(readingAfterNo) << "a stray Enter and No keep reading";
    EXPECT_EQ(stopsBeforeYes, 0);
    EXPECT_EQ(monitor->stopRequests, 1);
    EXPECT_TRUE(openAfterYes) << "open until the loop has ended";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(monitor->releaseAllCalls, 1);
}

TEST_F(MainWindowTest, MenuExitWhileIdleClosesWithoutAsking)
{
    storeReader();
    auto window = shownWindow();
    window->setMonitor(std::make_unique<FakeMonitor>());
    bool asked = false;
    // Closes any box that comes up and records it, so a question would fail the test instead of
    // blocking it.
    QTimer::singleShot(0, [&asked] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            asked = true;
            box->close();
        }
    });
    window->findChild<QAction *>(QStringLiteral("mnuExit"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, LoopStateControlsFollowTheLoop)
{
    storeReader();
    auto window = shownWindow();
    window->setReadCaption(true);
    window->setCommandsEnabled(false);
    window->setLimitBarsEnabled(false);
    // In the running state only the reader, tag, clear and exit buttons and the four limit bars
    // are off; the Data Log button and the record bar stay usable.
    EXPECT_EQ(child<QPushButton>(*window, "btnRead")->text(), QStringLiteral("Stop Read"));
    for (const char *name : {"btnReader", "btnTag", "btnClear", "btnExit"})
        EXPECT_FALSE(child<QPushButton>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>(*window, "btnDataBase")->isEnabled());
    for (const char *name : {"sbMinT", "sbMaxT", "sbMinH", "sbMaxH"})
        EXPECT_FALSE(child<QScrollBar>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QScrollBar>(*window, "sbRecord")->isEnabled());

    window->setReadCaption(false);
    window->setCommandsEnabled(true);
    window->setLimitBarsEnabled(true);
    EXPECT_EQ(child<QPushButton>(*window, "btnRead")->text(), QStringLiteral("Read TAG"));
    EXPECT_TRUE(child<QPushButton>(*window, "btnExit")->isEnabled());
    EXPECT_TRUE(child<QScrollBar>(*window, "sbMinT")->isEnabled());
}

TEST_F(MainWindowTest, RecordControlsKeepToTheRightOfTheTopBar)
{
    storeReader();
    auto window = shownWindow();
    for (int width : {760, 1200}) {
        window->resize(width, 580);
        auto *bar = child<QWidget>(*window, "pnlFun1");
        auto *label = child<QLabel>(*window, "lblRecord");
        auto *panel = child<QLabel>(*window, "pnlRecord");
        auto *record = child<QScrollBar>(*window, "sbRecord");
        // Layout after a resize may be applied later, so the test waits for the label to reach 410
        // pixels from the top bar's right edge.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->x() == bar->width() - 410; }, 1000)) << width;
        // Panel and record bar follow the label with no gap, each starting one pixel past the
        // right edge of the widget before it, and the last stays within the top bar.
        EXPECT_EQ(panel->x(), label->geometry().right() + 1);
        EXPECT_EQ(record->x(), panel->geometry().right() + 1);
        EXPECT_LE(record->geometry().right(), bar->width());
    }
}

} // namespace

TEST_F(MainWindowTest, DataLogOpensOneViewerOnlyWhenTheFileExists)
{
    storeReader();
    // With the data log file removed, the button must open no viewer.
    QFile::remove(context.paths.dataLogFile);
    auto window = shownWindow();
    auto *button = child<QPushButton>(*window, "btnDataBase");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->findChild<DataLogViewer *>(), nullptr);

    // Once the file exists, the button opens a viewer, parented to the main window but shown as a
    // separate window.
    DataLog(context.paths.dataLogFile).createIfMissing();
    QTest::mouseClick(button, Qt::LeftButton);
    auto *viewer = window->findChild<DataLogViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());

    // After closing, a further click shows the same viewer again instead of making a second one.
    viewer->close();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->findChildren<DataLogViewer *>().size(), 1);
    EXPECT_TRUE(viewer->isVisible());
}
