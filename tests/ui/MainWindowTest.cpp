#include "AppContext.h"
#include "BusyLamp.h"
#include "DataLog.h"
#include "IniFile.h"
#include "ModalDriver.h"
#include "Startup.h"
#include "TestEnv.h"
#include "frmDataBaseU.h"
#include "frmMainU.h"
#include "frmReaderListU.h"
#include "frmReaderU.h"

#include <QChart>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace plova;
using namespace plova::test;

namespace {

const QString kReaderValue = QStringLiteral("NAME001,Reader001,0,/dev/ttyS0,115200,n,8,1");
const QString kReaderText = QStringLiteral("        Reader001[/dev/ttyS0:115200,n,8,1]");

int CountReadings(const QString &path)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM RFIDIOData"), db);
            if (query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return count;
}

// A stand-in for the monitoring loop: records what the window asks of it.
class FakeMonitor : public TagMonitor
{
public:
    std::function<void()> duringRun; // what happens while a run pumps events
    bool running = false;
    int stopRequests = 0;
    int releaseDisplays = 0;
    int releaseAll = 0;
    QHash<QString, QWidget *> chartWindows;

    void StartOrStop() override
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
    bool IsRunning() const override { return running; }
    QWidget *ChartWindowFor(const QString &uid) const override { return chartWindows.value(uid); }
    void ReleaseDisplays() override { ++releaseDisplays; }
    void ReleaseAll() override { ++releaseAll; }
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.paths = AppPaths::under(freshFolder(QStringLiteral("docs")));
        PrepareDataFolder(context.paths);
    }

    IniFile Settings() const { return IniFile(context.paths.settingsFile); }
    void StoreReader() const
    {
        Settings().writeString(QStringLiteral("MX530"), QStringLiteral("NAME001"),
                               QStringLiteral("Reader001,0,/dev/ttyS0,115200,n,8,1"));
        Settings().writeString(QStringLiteral("MAIN"), QStringLiteral("READER"), kReaderValue);
    }
    void StoreTag(const char *key, const char *name, const char *uid) const
    {
        Settings().writeString(QStringLiteral("Tag"), QString::fromLatin1(key),
                               QStringLiteral("NAME001,%1,%2").arg(QLatin1String(name), QLatin1String(uid)));
    }
    // The window as the program shows it, with a reader set up so that the
    // reader list stays closed.
    std::unique_ptr<TfrmMain> ShownWindow()
    {
        auto window = std::make_unique<TfrmMain>(context);
        window->show();
        return window;
    }
    template <class T>
    T *Child(const TfrmMain &window, const char *name)
    {
        T *child = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QStringList Row(const TfrmMain &window, int row)
    {
        QStringList cells;
        for (int c = 0; c < GridColumnCount; ++c)
            cells << window.CellText(row, c);
        return cells;
    }

    AppContext context;
};

TEST_F(MainWindowTest, LayoutHasEveryNamedControlAndHiddenCommands)
{
    StoreReader();
    auto window = ShownWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Plova Temperature [2008-05-22]"));
    EXPECT_EQ(window->size(), QSize(760, 580));

    auto *grid = Child<QTableWidget>(*window, "grdUID");
    ASSERT_NE(grid, nullptr);
    const QStringList titles = {"NO", "Name", "UID", "Date", "Time", "Temperature", "Humidity", "Selected"};
    const int widths[] = {30, 63, 135, 81, 62, 92, 64, 68};
    ASSERT_EQ(grid->columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), titles[c]);
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
    }

    const struct
    {
        const char *name;
        const char *text;
        bool visible;
    } buttons[] = {
        {"btnRead", "Read TAG", true},    {"btnDataBase", "Data Log", true}, {"btnReader", "Reader Setup", true},
        {"btnTag", "Add Tag", true},      {"btnClear", "Clear[All]", true},  {"btnExit", "&Exit", true},
        {"btnReport", "Report", false},   {"btnSave", "Save", false},        {"btnLoad", "Load", false},
        {"btnChart", "Chart", false},     {"btnFile", "File", false},        {"btnTagLog", "Tag Log", false},
        {"btnConfirmT1", "confirm", false}, {"btnConfirmT2", "confirm", false},
        {"btnConfirmH1", "confirm", false}, {"btnConfirmH2", "confirm", false},
        {"btnPrintT", "Print", false},    {"btnPrintH", "Print", false},
    };
    for (const auto &b : buttons) {
        auto *button = Child<QPushButton>(*window, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.text)) << b.name;
        EXPECT_EQ(button->isVisibleTo(window.get()), b.visible) << b.name;
    }
    for (const char *hidden : {"edFile", "Edit1", "UpMin", "Edit2", "UpMax", "cbx3DT", "cbx3DH"}) {
        auto *widget = Child<QWidget>(*window, hidden);
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isVisibleTo(window.get())) << hidden;
    }
    EXPECT_EQ(Child<QLineEdit>(*window, "edFile")->text(), context.paths.defaultCsv);

    const struct
    {
        const char *name;
        int minimum, maximum, value;
    } bars[] = {{"sbRecord", 50, 500, 100}, {"sbMinT", 1, 99, 20}, {"sbMaxT", 2, 100, 30},
                {"sbMinH", 1, 99, 40},      {"sbMaxH", 2, 100, 60}};
    for (const auto &b : bars) {
        auto *bar = Child<QScrollBar>(*window, b.name);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->minimum(), b.minimum) << b.name;
        EXPECT_EQ(bar->maximum(), b.maximum) << b.name;
        EXPECT_EQ(bar->value(), b.value) << b.name;
    }
    EXPECT_EQ(Child<QLabel>(*window, "pnlRecord")->text(), QStringLiteral("100"));
    EXPECT_EQ(Child<QLabel>(*window, "pnlMaxH")->text(), QStringLiteral("60"));

    const LiveChart &temperature = window->TemperatureChart();
    EXPECT_EQ(temperature.axisY->min(), 19);
    EXPECT_EQ(temperature.axisY->max(), 31);
    EXPECT_EQ(window->HumidityChart().axisY->min(), 39);
    EXPECT_EQ(window->HumidityChart().axisY->max(), 61);
    EXPECT_EQ(temperature.seriesMax->name(), QStringLiteral("Max"));
    EXPECT_EQ(temperature.seriesMin->name(), QStringLiteral("Min"));

    const QMenuBar *menu = window->menuBar();
    QStringList visibleMenus;
    for (QAction *action : menu->actions()) {
        if (action->isVisible())
            visibleMenus << action->text();
    }
    EXPECT_EQ(visibleMenus, QStringList({"Reader ", "Clear", "&Exit"}));
    EXPECT_EQ(window->StatusText(), kReaderText);
}

TEST_F(MainWindowTest, FirstStartOpensReaderListAndDefaultReaderBecomesActive)
{
    const QString firstPort = SerialPortChoices().first();
    bool listClosed = false;
    QString setupCaption;
    int listedRows = -1;
    WhenModal<TfrmReader>([&](TfrmReader *setup) {
        setupCaption = setup->windowTitle();
        WhenModal<TfrmReaderList>([&](TfrmReaderList *list) {
            listedRows = int(list->rows().size());
            Click(list, "btnExit");
            listClosed = true;
        });
        Click(setup, "btnOk");
    });
    auto window = std::make_unique<TfrmMain>(context);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));

    EXPECT_EQ(setupCaption, QStringLiteral("Reader Setup [ADD MODE]"));
    EXPECT_EQ(listedRows, 1);
    EXPECT_EQ(Settings().readString("MX530", "NAME001"), "Reader001,0," + firstPort + ",115200,n,8,1");
    EXPECT_EQ(Settings().readString("MAIN", "READER"), "NAME001,Reader001,0," + firstPort + ",115200,n,8,1");
    EXPECT_EQ(window->StatusText(), "        Reader001[" + firstPort + ":115200,n,8,1]");
    EXPECT_EQ(context.reader.key, QStringLiteral("NAME001"));
}

TEST_F(MainWindowTest, FirstStartCancelledLeavesEmptyStatusBar)
{
    bool listClosed = false;
    WhenModal<TfrmReader>([&](TfrmReader *setup) {
        WhenModal<TfrmReaderList>([&](TfrmReaderList *list) {
            Click(list, "btnExit");
            listClosed = true;
        });
        Click(setup, "btnCancel");
    });
    auto window = ShownWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_FALSE(context.reader.isSet());
    EXPECT_TRUE(Settings().readString("MAIN", "READER").isEmpty());
}

TEST_F(MainWindowTest, ReloadListsEachUidOnceAndStopsAtTheFirstGap)
{
    StoreReader();
    StoreTag("0001", "Tank 1", "0000000000000001");
    StoreTag("0002", "Copy", "0000000000000001");
    StoreTag("0003", "Freezer", "00000000000000AB");
    StoreTag("0005", "Beyond gap", "0000000000000005");
    auto window = ShownWindow();

    ASSERT_EQ(window->TagRowCount(), 2);
    EXPECT_EQ(Row(*window, 0), QStringList({"1", "Tank 1", "0000000000000001", "", "", "", "", ""}));
    EXPECT_EQ(Row(*window, 1), QStringList({"2", "Freezer", "00000000000000AB", "", "", "", "", ""}));
    EXPECT_EQ(window->Grid()->currentRow(), 0);
    EXPECT_EQ(Child<QTabWidget>(*window, "pcMain")->currentWidget()->objectName(), QStringLiteral("tsLog"));

    // A reload rebuilds the grid: values written since are gone.
    window->SetCellText(0, ColTemperature, QStringLiteral("25.00"));
    StoreTag("0004", "Filled", "0000000000000004");
    window->Reload();
    ASSERT_EQ(window->TagRowCount(), 4);
    EXPECT_EQ(window->CellText(0, ColTemperature), QString());
    EXPECT_EQ(window->CellText(3, ColName), QStringLiteral("Beyond gap"));
}

TEST_F(MainWindowTest, LimitBarsPushTheirPartnerAndSetTheAxis)
{
    StoreReader();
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
        context.monitor = MonitorSettings();
        auto window = ShownWindow();
        window->TemperatureChart().chart->setTitle(QStringLiteral("reading"));
        window->HumidityChart().chart->setTitle(QStringLiteral("reading"));
        auto *bar = Child<QScrollBar>(*window, c.bar);
        QTest::keyClick(bar, c.key);

        EXPECT_EQ(Child<QScrollBar>(*window, c.partner)->value(), c.partnerValue) << c.bar;
        const LiveChart &live = c.chart == 0 ? window->TemperatureChart() : window->HumidityChart();
        EXPECT_EQ(live.axisY->min(), c.axisMin) << c.bar;
        EXPECT_EQ(live.axisY->max(), c.axisMax) << c.bar;
        // Moving a temperature bar empties the temperature title; the
        // humidity title names the last reading and stays.
        EXPECT_EQ(window->TemperatureChart().chart->title(), c.chart == 0 ? QString() : QStringLiteral("reading"));
        EXPECT_EQ(window->HumidityChart().chart->title(), QStringLiteral("reading")) << c.bar;
        const int low = c.chart == 0 ? context.monitor.temperatureLow : context.monitor.humidityLow;
        const int high = c.chart == 0 ? context.monitor.temperatureHigh : context.monitor.humidityHigh;
        EXPECT_EQ(high - low, 1) << c.bar;
        EXPECT_EQ(low, c.axisMin + 1) << c.bar;
    }
}

TEST_F(MainWindowTest, RecordBarSetsTheMaxRecordCount)
{
    StoreReader();
    auto window = ShownWindow();
    auto *bar = Child<QScrollBar>(*window, "sbRecord");
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(context.monitor.maxRecordCount, 500);
    EXPECT_EQ(Child<QLabel>(*window, "pnlRecord")->text(), QStringLiteral("500"));
}

class MainWindowClearTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        StoreReader();
        StoreTag("0001", "A", "000000000000000A");
        StoreTag("0002", "B", "000000000000000B");
        StoreTag("0003", "C", "000000000000000C");
        StoreTag("0009", "Stale", "0000000000000009");
        DataLog log(context.paths.dataLogFile);
        ASSERT_TRUE(log.OpenAppend());
        log.Append(LogRecord{QStringLiteral("A"), QStringLiteral("000000000000000A"), QDate::currentDate(),
                             QStringLiteral("10:00:00"), 25.5, 0, 1});
        log.CloseAppend();
        ASSERT_EQ(CountReadings(context.paths.dataLogFile), 1);
        window = ShownWindow();
        monitor = new FakeMonitor;
        window->SetMonitor(std::unique_ptr<TagMonitor>(monitor));
        ASSERT_EQ(window->TagRowCount(), 3);
    }

    std::unique_ptr<TfrmMain> window;
    FakeMonitor *monitor = nullptr;
};

TEST_F(MainWindowClearTest, YesDeletesReadingsAndEveryTagKey)
{
    auto message = AnswerMessage(QMessageBox::Yes);
    Child<QPushButton>(*window, "btnClear")->click();

    ASSERT_TRUE(message->seen);
    EXPECT_EQ(message->caption, QStringLiteral("Message"));
    EXPECT_EQ(message->text, QStringLiteral("Clear ?  [ It Will Delete All Data Log!! ]  "));
    EXPECT_EQ(window->TagRowCount(), 0);
    EXPECT_EQ(window->Grid()->columnCount(), 8);
    EXPECT_TRUE(Settings().keys("Tag").isEmpty());
    EXPECT_EQ(CountReadings(context.paths.dataLogFile), 0);
    EXPECT_EQ(monitor->releaseDisplays, 1);
    EXPECT_EQ(Settings().readString("MAIN", "READER"), kReaderValue);
}

TEST_F(MainWindowClearTest, NoKeepsEverything)
{
    auto message = AnswerMessage(QMessageBox::No);
    window->btnClearClick();

    ASSERT_TRUE(message->seen);
    EXPECT_EQ(window->TagRowCount(), 3);
    EXPECT_EQ(Settings().keys("Tag").size(), 4);
    EXPECT_EQ(CountReadings(context.paths.dataLogFile), 1);
    EXPECT_EQ(monitor->releaseDisplays, 0);
}

TEST_F(MainWindowClearTest, RefusedWhileTheLoopRuns)
{
    window->SetCommandsEnabled(false);
    window->btnClearClick(); // the menu entry; a message box here would hang
    EXPECT_EQ(window->TagRowCount(), 3);
    EXPECT_EQ(Settings().keys("Tag").size(), 4);
}

TEST_F(MainWindowClearTest, GridClicksToggleTheMarkOnlyWhenIdle)
{
    QTableWidget *grid = window->Grid();
    const auto clickRow = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, ColName));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickRow(1);
    EXPECT_EQ(window->CellText(1, ColSelected), QStringLiteral("      v"));
    EXPECT_TRUE(window->IsRowSelected(1));
    EXPECT_FALSE(window->IsRowSelected(0));
    clickRow(1);
    EXPECT_EQ(window->CellText(1, ColSelected), QString());

    window->SetCommandsEnabled(false);
    clickRow(2);
    EXPECT_EQ(window->CellText(2, ColSelected), QString());
    window->SetCommandsEnabled(true);
    clickRow(2);
    EXPECT_EQ(window->CellText(2, ColSelected), QStringLiteral("      v"));
}

TEST_F(MainWindowClearTest, DoubleClickShowsOnlyAnExistingChartWindow)
{
    QWidget chart;
    monitor->chartWindows.insert(QStringLiteral("000000000000000B"), &chart);
    QTableWidget *grid = window->Grid();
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

TEST_F(MainWindowTest, AddTagWithoutReaderAsksForOneFirst)
{
    auto window = std::make_unique<TfrmMain>(context); // not shown: no reader list of its own
    bool listClosed = false;
    auto message = AnswerMessage(QMessageBox::Ok, [&] {
        WhenModal<TfrmReader>([&](TfrmReader *setup) {
            WhenModal<TfrmReaderList>([&](TfrmReaderList *list) {
                Click(list, "btnExit");
                listClosed = true;
            });
            Click(setup, "btnCancel");
        });
    });
    window->findChild<QPushButton *>(QStringLiteral("btnTag"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listClosed; }, 10000));
    EXPECT_EQ(message->caption, QStringLiteral("Message"));
    EXPECT_EQ(message->text, QStringLiteral("Setup Reader First !!"));
}

TEST_F(MainWindowTest, ReaderListStaysClosedWhileTheLoopRuns)
{
    StoreReader();
    auto window = ShownWindow();
    window->SetCommandsEnabled(false);
    window->btnReaderClick(); // a list opening here would never return
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, AlarmsBlinkUntilAcknowledged)
{
    StoreReader();
    auto window = ShownWindow();
    auto *button = Child<QPushButton>(*window, "btnConfirmT2");
    auto *panel = Child<QLabel>(*window, "pnlMaxT");
    auto *bar = Child<QScrollBar>(*window, "sbMaxT");
    const auto digits = [&] { return panel->palette().color(QPalette::WindowText); };

    window->ShowBusyLamp(true);
    ASSERT_TRUE(window->RaiseAlarm(Limit::TemperatureHigh));
    EXPECT_TRUE(window->IsAlarmed(Limit::TemperatureHigh));
    EXPECT_TRUE(button->isVisibleTo(bar->parentWidget()));
    EXPECT_EQ(button->geometry(), bar->geometry());

    window->tmrBusyTimer();
    EXPECT_EQ(digits(), window->palette().color(QPalette::Window));
    window->tmrBusyTimer();
    EXPECT_EQ(digits(), QColor(Qt::red));

    window->tmrBusyTimer();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isVisibleTo(bar->parentWidget()));
    EXPECT_FALSE(window->IsAlarmed(Limit::TemperatureHigh));
    EXPECT_TRUE(window->IsAcknowledged(Limit::TemperatureHigh));
    EXPECT_EQ(digits(), QColor(Qt::red));
    EXPECT_FALSE(window->RaiseAlarm(Limit::TemperatureHigh));
    EXPECT_FALSE(button->isVisibleTo(bar->parentWidget()));

    // The next loop start forgets the acknowledgement.
    window->ResetAlarms();
    EXPECT_FALSE(window->IsAcknowledged(Limit::TemperatureHigh));
    EXPECT_TRUE(window->RaiseAlarm(Limit::TemperatureHigh));
}

TEST_F(MainWindowTest, BusyLampSitsInTheStatusBarAndBlinksRedFirst)
{
    StoreReader();
    auto window = ShownWindow();
    auto *lamp = Child<BusyLamp>(*window, "ShapeImage");
    auto *timer = Child<QTimer>(*window, "tmrBusy");
    auto *statusBar = Child<QStatusBar>(*window, "sbMain");
    EXPECT_FALSE(lamp->isVisible());

    window->ShowBusyLamp(true);
    const int side = statusBar->height() - 6;
    EXPECT_TRUE(lamp->isVisible());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(lamp->geometry(), QRect(2, (statusBar->height() - side) / 2 + 1, side, side));
    window->tmrBusyTimer();
    EXPECT_EQ(lamp->colour(), QColor(Qt::red));
    window->tmrBusyTimer();
    EXPECT_EQ(lamp->colour(), QColor(Qt::yellow));

    window->ShowBusyLamp(false);
    EXPECT_FALSE(lamp->isVisible());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, ClosingDuringALoopWaitsForItToEnd)
{
    StoreReader();
    auto window = ShownWindow();
    auto *monitor = new FakeMonitor;
    window->SetMonitor(std::unique_ptr<TagMonitor>(monitor));
    bool stillOpenAfterClose = false;
    int releasedDuringRun = -1;
    monitor->duringRun = [&] {
        window->close(); // arrives while the loop lets events run
        stillOpenAfterClose = window->isVisible();
        releasedDuringRun = monitor->releaseAll;
    };

    window->btnReadClick();

    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_EQ(releasedDuringRun, 0);
    EXPECT_EQ(monitor->stopRequests, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(monitor->releaseAll, 1);
}

TEST_F(MainWindowTest, LoopStateControlsFollowTheLoop)
{
    StoreReader();
    auto window = ShownWindow();
    window->SetReadCaption(true);
    window->SetCommandsEnabled(false);
    window->SetLimitBarsEnabled(false);
    EXPECT_EQ(Child<QPushButton>(*window, "btnRead")->text(), QStringLiteral("Stop Read"));
    for (const char *name : {"btnReader", "btnTag", "btnClear", "btnExit"})
        EXPECT_FALSE(Child<QPushButton>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QPushButton>(*window, "btnDataBase")->isEnabled());
    for (const char *name : {"sbMinT", "sbMaxT", "sbMinH", "sbMaxH"})
        EXPECT_FALSE(Child<QScrollBar>(*window, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QScrollBar>(*window, "sbRecord")->isEnabled());

    window->SetReadCaption(false);
    window->SetCommandsEnabled(true);
    window->SetLimitBarsEnabled(true);
    EXPECT_EQ(Child<QPushButton>(*window, "btnRead")->text(), QStringLiteral("Read TAG"));
    EXPECT_TRUE(Child<QPushButton>(*window, "btnExit")->isEnabled());
    EXPECT_TRUE(Child<QScrollBar>(*window, "sbMinT")->isEnabled());
}

TEST_F(MainWindowTest, RecordControlsKeepToTheRightOfTheTopBar)
{
    StoreReader();
    auto window = ShownWindow();
    for (int width : {760, 1200}) {
        window->resize(width, 580);
        auto *bar = Child<QWidget>(*window, "pnlFun1");
        auto *label = Child<QLabel>(*window, "lblRecord");
        auto *panel = Child<QLabel>(*window, "pnlRecord");
        auto *record = Child<QScrollBar>(*window, "sbRecord");
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->x() == bar->width() - 410; }, 1000)) << width;
        EXPECT_EQ(panel->x(), label->geometry().right() + 1);
        EXPECT_EQ(record->x(), panel->geometry().right() + 1);
        EXPECT_LE(record->geometry().right(), bar->width());
    }
}

} // namespace

TEST_F(MainWindowTest, DataLogOpensOneViewerOnlyWhenTheFileExists)
{
    StoreReader();
    QFile::remove(context.paths.dataLogFile);
    auto window = ShownWindow();
    auto *button = Child<QPushButton>(*window, "btnDataBase");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->findChild<TfrmDataBase *>(), nullptr);

    DataLog(context.paths.dataLogFile).CreateIfMissing();
    QTest::mouseClick(button, Qt::LeftButton);
    auto *viewer = window->findChild<TfrmDataBase *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());

    viewer->close();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->findChildren<TfrmDataBase *>().size(), 1);
    EXPECT_TRUE(viewer->isVisible());
}
