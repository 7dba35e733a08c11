/*
 * Drives a TagChartHandle and its TagChartWindow through readings and timer ticks, then checks
 * what the operator would see, found by object name. Each test calls prepareForLoop first and then
 * feeds readings through the handle. The handle builds the window only once it is needed. Tests
 * call tmrShowTimer and refresh by hand instead of waiting for the timers, so each blink is a
 * single, predictable step. The tests cover the log table, blinking and raising on alarm, the lazy
 * build of chart pages, thinning a long run to the chart's pixel width, and breaking the line
 * where readings stopped.
 */
#include "ui/TagChartWindow.h"
#include "ModalDriver.h"
#include "monitor/ChartText.h"
#include "support/TankReadings.h"
#include "ui/ChartBinder.h"
#include "ui/TagChartHandle.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QValueAxis>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

// Time of the first reading from TankReadings; every second offset passed to feed counts from it,
// and the at lambda further down turns such offsets into chart x values in milliseconds since the
// epoch.
const QDateTime kStart = test::TankReadings().start;

class TagChartWindowTest : public ::testing::Test
{
protected:
    // Sends one reading, second seconds after kStart, through the handle. The returned flag is
    // what the alarm tests check: true for 15.5 after 25 and for 35 on a fresh loop, false for 12
    // once the minimum is confirmed.
    bool feed(double temperature, double humidity, int second)
    {
        return handle.addReading(tank.at(temperature, humidity, second), settings);
    }

    // A gtest ASSERT cannot be used in a function that returns a value, so a missing widget is
    // recorded by name with EXPECT and the null goes back to the caller.
    template<class T>
    T *child(const char *name)
    {
        T *found = window().findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool timerOn(const char *name) { return child<QTimer>(name)->isActive(); }
    QString currentPage() { return child<QTabWidget>("pcMain")->currentWidget()->objectName(); }
    // The blink is seen through the label palette: in its off phase the WindowText colour equals
    // the Window colour, so the digits vanish into the background.
    QColor digits(const char *panel) { return child<QLabel>(panel)->palette().color(QPalette::WindowText); }
    QColor background(const char *panel) { return child<QLabel>(panel)->palette().color(QPalette::Window); }
    // Reads the display text of one cell of the log table grdUID, for example cell(0, 4) for the
    // temperature of the first row.
    QString cell(int row, int column)
    {
        const QAbstractItemModel *model = child<QTableView>("grdUID")->model();
        return model->data(model->index(row, column)).toString();
    }

    TagChartWindow &window() { return handle.window(); }

    MonitorSettings settings;
    AlarmSettings alarm;
    // Members are built in declaration order, so alarm exists before handle takes it. Later
    // changes to alarm in a test still change how the running window blinks and comes forward.
    TagChartHandle handle{"Tank1", "E00401000000AB01", nullptr, alarm};
    test::TankReadings tank;
};

// Before any reading the window is hidden, opens on the log page, has both timers stopped and a
// six-column table.
TEST_F(TagChartWindowTest, StartsHiddenWithItsCaptionAndPages)
{
    handle.prepareForLoop(settings, nullptr);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), "Tank1 [E00401000000AB01]");
    EXPECT_EQ(window().width(), TagChartWindow::kWidth);
    EXPECT_EQ(currentPage(), "tsLog");
    EXPECT_FALSE(timerOn("tmrShow"));
    EXPECT_FALSE(timerOn("trmShowLog"));
    EXPECT_EQ(child<QTableView>("grdUID")->model()->columnCount(), 6);
}

// With room for 50 records, 60 readings keep only the last 50, seconds 11 to 60. Row 0 holds 20 +
// 11 × 0.01 = 20.11 and row 49 holds 20.60, yet rows are still numbered 1 to 50.
TEST_F(TagChartWindowTest, TableShowsTheLatestReadingsNumberedFromOne)
{
    settings.maxRecordCount = 50;
    handle.prepareForLoop(settings, nullptr);
    window().show();
    for (int i = 1; i <= 60; ++i)
        feed(20 + i * 0.01, 0, i);
    window().refresh();
    ASSERT_EQ(child<QTableView>("grdUID")->model()->rowCount(), 50);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 4), "20.11");
    EXPECT_EQ(cell(49, 0), "50");
    EXPECT_EQ(cell(49, 4), "20.60");
    EXPECT_EQ(cell(49, 1), "E00401000000AB01");
    EXPECT_EQ(cell(49, 3), "10:01:00");
    EXPECT_TRUE(timerOn("trmShowLog"));

    // The next loop starts with an empty table.
    handle.prepareForLoop(settings, nullptr);
    // prepareForLoop clears the rows of the previous loop from the table.
    EXPECT_EQ(child<QTableView>("grdUID")->model()->rowCount(), 0);
}

// Only a reading that calls for attention creates the window. It starts tmrShow but stays hidden
// until the first tick. That tick shows it on the temperature page with the digits in their off
// phase, and the next tick paints them blue.
TEST_F(TagChartWindowTest, AlarmBringsTheHiddenWindowUpOnItsPageUntilConfirmed)
{
    handle.prepareForLoop(settings, nullptr);
    feed(25, 0, 0);
    EXPECT_FALSE(handle.hasWindow()) << "no window until one is to be seen";
    EXPECT_TRUE(feed(15.5, 0, 1));
    ASSERT_TRUE(handle.hasWindow());
    EXPECT_TRUE(timerOn("tmrShow"));
    EXPECT_FALSE(window().isVisible());

    window().tmrShowTimer();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(currentPage(), "tsTemperature");
    EXPECT_EQ(digits("pnlMinT"), background("pnlMinT")) << "the value blinks away";
    EXPECT_EQ(child<QLabel>("lblmsg01")->text(), "Min :15.5 2024/03/01 10:00:01");
    EXPECT_EQ(child<QLabel>("pnlMinT")->text(), "15.5");
    window().tmrShowTimer();
    EXPECT_EQ(digits("pnlMinT"), QColor(Qt::blue));

    // Confirmed, a lower value shows steadily and pulls nothing to the front.
    QTest::mouseClick(child<QPushButton>("btnConfirmT1"), Qt::LeftButton);
    // The log page is selected here so that any page switch caused by the next reading would show
    // up in the currentPage check further down.
    child<QTabWidget>("pcMain")->setCurrentIndex(0);
    // After confirmation, the lower minimum of 12 raises nothing. Over three ticks the panel and
    // the message line stay blue and never blink.
    EXPECT_FALSE(feed(12, 0, 5));
    window().refresh();
    for (int tick = 0; tick < 3; ++tick) {
        window().tmrShowTimer();
        EXPECT_EQ(digits("pnlMinT"), QColor(Qt::blue));
        EXPECT_EQ(child<QLabel>("lblmsg01")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    EXPECT_EQ(currentPage(), "tsLog");
    EXPECT_EQ(child<QLabel>("pnlMinT")->text(), "12");
    EXPECT_EQ(child<QLabel>("lblmsg01")->text(), "Min :12 2024/03/01 10:00:05");
}

// Closing stops both timers. The next reading raises again and restarts tmrShow. The max panel
// keeps 35, since 28 is below it.
TEST_F(TagChartWindowTest, ClosedWhileBlinkingItReturnsWithTheNextReading)
{
    handle.prepareForLoop(settings, nullptr);
    feed(35, 0, 0);
    window().tmrShowTimer();
    ASSERT_TRUE(window().isVisible());

    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(timerOn("tmrShow"));
    EXPECT_FALSE(timerOn("trmShowLog"));

    EXPECT_TRUE(feed(28, 0, 1));
    EXPECT_TRUE(timerOn("tmrShow"));
    window().tmrShowTimer();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(child<QLabel>("pnlMaxT")->text(), "35");
}

// With frontOnEveryBlink off, only the raise brings the window forward. A window the operator
// hides stays hidden while tmrShow keeps blinking.
TEST_F(TagChartWindowTest, SetToComeForwardOnceItLeavesTheOperatorAloneUntilTheNextAlarm)
{
    alarm.frontOnEveryBlink = false;
    handle.prepareForLoop(settings, nullptr);
    feed(35, 0, 0);
    window().tmrShowTimer();
    ASSERT_TRUE(window().isVisible()) << "the raise brings it forward";

    // The operator puts it away; it goes on blinking where it is.
    window().hide();
    for (int tick = 0; tick < 3; ++tick)
        window().tmrShowTimer();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(timerOn("tmrShow"));

    // Closed, a new alarm comes forward again.
    window().show();
    // Show then close ends the current alarm, so the reading of 36 counts as a new alarm and comes
    // forward again.
    window().close();
    EXPECT_TRUE(feed(36, 0, 1));
    window().tmrShowTimer();
    EXPECT_TRUE(window().isVisible());

    // Every blink again: the window returns at each one.
    alarm.frontOnEveryBlink = true;
    window().hide();
    window().tmrShowTimer();
    window().tmrShowTimer();
    // Once the setting is switched to every blink, the hidden window is back within two ticks.
    EXPECT_TRUE(window().isVisible());
}

// The window is built when it is first shown, often after its only reading:
// its charts start from the model, not from an axis of 0 to 1.
TEST_F(TagChartWindowTest, WindowOpenedAfterASingleReadingShowsItsRangeAndTitle)
{
    handle.prepareForLoop(settings, nullptr);
    feed(25, 50, 0);
    window().show();
    window().refresh();
    const struct
    {
        const char *view;
        double min, max;
        const char *title;
    } charts[] = {
        {"Chart1", 19, 31, "Tank1 2024/03/01 10:00:00   [25.00]     [25.00][25.00]"},
        {"Chart2", 39, 61, "Tank1 2024/03/01 10:00:00   [50.00%]     [50.00%][50.00%]"},
    };
    for (const auto &c : charts) {
        SCOPED_TRACE(c.view);
        // The element's index plus one selects the page: 1 for Chart1 and 2 for Chart2, because
        // page 0 is the log.
        child<QTabWidget>("pcMain")->setCurrentIndex(&c - charts + 1);
        QChart *chart = child<QChartView>(c.view)->chart();
        auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        EXPECT_EQ(axisY->min(), c.min);
        EXPECT_EQ(axisY->max(), c.max);
        // Titles are compared in their escaped rich-text form, which is the form the chart holds.
        EXPECT_EQ(chart->title().toStdString(), chartDisplayText(c.title).toStdString());
    }
}

// An alarm brings the window up on one page; the chart of another page is
// built, from the model, when that page is first shown.
TEST_F(TagChartWindowTest, APageBuildsItsChartWhenItIsFirstShown)
{
    // After the alarm only the temperature page has been shown, so only Chart1 exists. Switching
    // to page 2 then builds Chart2 with the single humidity point of 50 already in the model.
    handle.prepareForLoop(settings, nullptr);
    feed(35, 50, 0);
    window().tmrShowTimer();
    ASSERT_EQ(currentPage(), "tsTemperature");
    EXPECT_NE(window().findChild<QChartView *>("Chart1"), nullptr);
    EXPECT_EQ(window().findChild<QChartView *>("Chart2"), nullptr);

    child<QTabWidget>("pcMain")->setCurrentIndex(2);
    auto *humidity = child<QChartView>("Chart2")->chart()->findChild<QLineSeries *>("SeriesH");
    ASSERT_NE(humidity, nullptr);
    ASSERT_EQ(humidity->count(), 1);
    EXPECT_EQ(humidity->at(0).y(), 50);
}

// Coming forward at every blink keeps tmrShow running but must not take activation from another
// window. processEvents lets any activation request take effect before the active window is
// checked.
TEST_F(TagChartWindowTest, ComingForwardAtEveryBlinkLeavesTheActiveWindowItsKeyboard)
{
    alarm.frontOnEveryBlink = true;
    handle.prepareForLoop(settings, nullptr);
    feed(35, 0, 0);
    window().tmrShowTimer();
    ASSERT_TRUE(window().isVisible());

    QWidget operatorWindow;
    operatorWindow.show();
    operatorWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&operatorWindow));
    for (int tick = 0; tick < 3; ++tick) {
        window().tmrShowTimer();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(timerOn("tmrShow")) << "still blinking";
    EXPECT_EQ(QApplication::activeWindow(), &operatorWindow);
}

// A window coming up over a message box would hide the question the
// operator has to answer; it comes at the first blink after the answer, also
// when it comes forward only once.
TEST_F(TagChartWindowTest, AnAlarmWaitsBehindAnOpenQuestionUntilItIsAnswered)
{
    // Runs once for each setting of frontOnEveryBlink. Each run builds its own handle, so the
    // fixture's handle and alarm are not involved.
    for (const bool everyBlink : {true, false}) {
        AlarmSettings front;
        front.frontOnEveryBlink = everyBlink;
        TagChartHandle tank1("Tank1", "E00401000000AB01", nullptr, front);
        tank1.prepareForLoop(settings, nullptr);
        ASSERT_TRUE(tank1.addReading(tank.at(35, 0, 0), settings));

        // Starts as true, so the check fails if the callback never ran while the question was
        // open.
        bool shownOverTheQuestion = true;
        test::whenModal<QMessageBox>([&](QMessageBox *box) {
            tank1.window().tmrShowTimer();
            shownOverTheQuestion = tank1.window().isVisible();
            box->button(QMessageBox::No)->click();
        });
        QMessageBox question(QMessageBox::Question, QStringLiteral("Message"), QStringLiteral("Stop reading and exit?"),
                             QMessageBox::Yes | QMessageBox::No);
        // exec blocks here; the whenModal callback ticks the timer while the box is open and then
        // answers No, which ends exec.
        question.exec();
        EXPECT_FALSE(shownOverTheQuestion) << everyBlink;
        tank1.window().tmrShowTimer();
        EXPECT_TRUE(tank1.window().isVisible()) << everyBlink;
    }
}

// Feeds 3000 readings cycling 25 to 31 through i % 7. The last one, i = 2999, gives 2999 % 7 = 3
// and so 28. That 28 appears in the title and as the final point, with 25 and 31 as the min and
// max.
TEST_F(TagChartWindowTest, ChartsDrawTheModelWithinTheirPixels)
{
    handle.prepareForLoop(settings, nullptr);
    window().show();
    const int readings = 3000;
    for (int i = 0; i < readings; ++i)
        feed(25 + (i % 7), 50, i);
    child<QTabWidget>("pcMain")->setCurrentIndex(1);
    QChart *chart = child<QChartView>("Chart1")->chart();
    // The wait is needed because thinning depends on the plot area width. Before layout that width
    // is near zero and the point count could not be checked against it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 10; }, 5000));
    window().refresh();

    // Escaped for the chart's rich text, so that the runs of blanks stay.
    EXPECT_EQ(chart->title(), chartDisplayText("Tank1 2024/03/01 10:49:59   [28.00]     [25.00][31.00]"));
    auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    EXPECT_EQ(axisY->min(), 19);
    EXPECT_EQ(axisY->max(), 32);
    auto *values = chart->findChild<QLineSeries *>("SeriesT");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->name(), chartDisplayText("Tank1  Min:25.00  Max:31.00"));
    const int columns = int(chart->plotArea().width());
    EXPECT_GT(values->count(), 0);
    // At most four points per pixel column are drawn, and always fewer than the 3000 readings fed.
    EXPECT_LE(values->count(), 4 * columns);
    EXPECT_LT(values->count(), readings);
    EXPECT_EQ(values->at(values->count() - 1).y(), 28);
    auto *high = chart->findChild<QLineSeries *>("SeriesMax1");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->at(0).y(), 30);
    child<QTabWidget>("pcMain")->setCurrentIndex(2);
    EXPECT_EQ(child<QChartView>("Chart2")->chart()->findChild<QLineSeries *>("SeriesH")->at(0).y(), 50);
}

// The first run covers seconds 0 to 90 and the second starts at 660, a gap of 570 s. That is
// longer than the five-minute setting, so the chart draws two line series with the same pen.
// Series whose names start with SeriesM are left out of the count.
TEST_F(TagChartWindowTest, TheLineBreaksWhereTheTagWentUnread)
{
    // Every 10 s, then nothing for almost ten minutes (longer than the five
    // of the setting), then every 10 s again.
    handle.prepareForLoop(settings, nullptr);
    window().show();
    for (int i = 0; i < 10; ++i)
        feed(25 + i % 3, 50, i * 10);
    for (int i = 0; i < 10; ++i)
        feed(25 + i % 3, 50, 660 + i * 10);
    child<QTabWidget>("pcMain")->setCurrentIndex(1);
    QChart *chart = child<QChartView>("Chart1")->chart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->plotArea().width() > 10; }, 5000));
    window().refresh();

    // Turns a second offset into the x value the series uses, in milliseconds since the epoch.
    const auto at = [](int second) { return double(kStart.addSecs(second).toMSecsSinceEpoch()); };
    std::vector<QLineSeries *> runs;
    for (QAbstractSeries *drawn : chart->series())
        if (auto *line = qobject_cast<QLineSeries *>(drawn); line && !line->objectName().startsWith("SeriesM"))
            runs.push_back(line);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->objectName(), "SeriesT");
    ASSERT_EQ(runs[0]->count(), 10);
    ASSERT_EQ(runs[1]->count(), 10);
    EXPECT_EQ(runs[0]->at(9).x(), at(90));
    EXPECT_EQ(runs[1]->at(0).x(), at(660));
    EXPECT_EQ(runs[1]->pen(), runs[0]->pen());

    // A longer setting joins them again.
    settings.gapMinutes = 15;
    // prepareForLoop drops the earlier readings. The new gap runs from second 1090 to 1700, which
    // is 610 s and under the 15 minutes set, so one run of 10 + 1 = 11 points is drawn.
    handle.prepareForLoop(settings, nullptr);
    for (int i = 0; i < 10; ++i)
        feed(25, 50, 1000 + i * 10);
    feed(25, 50, 1700);
    window().refresh();
    runs.clear();
    for (QAbstractSeries *drawn : chart->series())
        if (auto *line = qobject_cast<QLineSeries *>(drawn); line && !line->objectName().startsWith("SeriesM"))
            runs.push_back(line);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->count(), 11);
}

} // namespace
} // namespace plova
