/*
 * Exercises the data log viewer window end to end through its child widgets, found by object name,
 * against a fresh settings file and SQLite data log in a new folder for each test. Each test
 * writes rows first, then shows the window, picks a date range and a tag, and checks the tag grid,
 * row table, limit panels, both charts, the print, export and report output, and the log check.
 * The fixture builds the context, the log and the window in that member order, so the window
 * always sees the fresh paths. The journal subclass adds alarm and limit records so the PDF report
 * can be checked against limits in force at each reading's time.
 */
#include "ui/DataLogViewer.h"
#include "ModalDriver.h"
#include "alarm/LoginName.h"
#include "datalog/AlarmJournal.h"
#include "datalog/DataLog.h"
#include "datalog/RangeTableModel.h"
#include "datalog/SqliteDb.h"
#include "monitor/ChartText.h"
#include "monitor/LimitRecord.h"
#include "settings/AppContext.h"
#include "settings/TagLimitStore.h"
#include "support/LogRowWriter.h"
#include "support/TestEnv.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

// Rows are written on these days, but show() resets the range to yesterday and today, so each test
// calls setRange before it views anything.
const QDate kDay1(2024, 3, 5), kDay2(2024, 3, 6);
const QString kUid = QStringLiteral("E004010000001111");
const QString kOther = QStringLiteral("E004010000002222");

// Each test gets its own folder, settings file and data log; nothing is shared between tests.
class DataLogViewerTest : public ::testing::Test
{
protected:
    // Runs after all three members are built. The empty settings file matters: without it the tag
    // list stays empty, as WithoutSettingsFileOrRowsTheListStaysEmpty shows.
    DataLogViewerTest()
    {
        QFile settings(context.paths.settingsFile);
        settings.open(QIODevice::WriteOnly);
        log.createIfMissing();
    }

    // Makes a new folder per call and points every path in the context at it. The trailing slash
    // lets later code append a file name such as "range.csv" straight onto dataFolder.
    static AppContext freshContext()
    {
        const QString folder = test::freshFolder(QStringLiteral("viewer")) + QLatin1Char('/');
        AppContext context;
        context.paths = {folder, folder + QStringLiteral("ORMX530.ini"), folder + QStringLiteral("ORMX530.db"),
                         folder + QStringLiteral("Plova.csv")};
        return context;
    }

    // Rows written in one transaction, as the program would write them.
    void addRows(const QString &uid, const QString &name, QDate date, int count, double (*temperature)(int),
                 double humidity = 0, int stepSeconds = 1)
    {
        // The writer's scope is the transaction, so the rows are committed once it goes out of
        // scope at the end of the method.
        test::LogRowWriter writer(context.paths.dataLogFile);
        // Row i falls i * stepSeconds after midnight of date, carried into later days. With
        // stepSeconds 30 and i 2880 that is 86400 s: date plus one day, time 00:00:00.
        for (int i = 0; i < count; ++i)
            writer.add({name, uid, date.addDays(i * stepSeconds / 86400),
                        QTime(0, 0).addSecs(i * stepSeconds % 86400).toString(QStringLiteral("hh:mm:ss")),
                        DataLog::numberText(temperature(i)), DataLog::numberText(humidity)});
    }

    // Looks a widget up by object name. A missing widget is reported with its name but yields
    // nullptr, which the helpers below then dereference.
    template<class T>
    T *child(const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char *label) { return child<QLabel>(label)->text(); }
    QChart *chart(const char *name) { return child<QChartView>(name)->chart(); }
    // Reads the first vertical axis only. Each chart is expected to have one value axis for its
    // quantity.
    std::pair<double, double> yRange(const char *name)
    {
        const auto *axis = qobject_cast<QValueAxis *>(chart(name)->axes(Qt::Vertical).first());
        return {axis->min(), axis->max()};
    }
    // Returns the first line series found, which is the data line. It is nullptr when nothing has
    // been viewed.
    QLineSeries *series(const char *name) { return chart(name)->findChild<QLineSeries *>(); }
    void setRange(QDate start, QDate end)
    {
        child<QDateEdit>("dtStart")->setDate(start);
        child<QDateEdit>("dtEnd")->setDate(end);
    }
    // Clicks the centre of the Name cell (column 1) of the given grid row. A click on a tag is
    // itself expected to view the current range.
    void clickTag(int row)
    {
        auto *grid = child<QTableWidget>("grdUID");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    QString tableCell(int row, int column)
    {
        const QAbstractItemModel *model = child<QTableView>("dgdOData")->model();
        return model->data(model->index(row, column)).toString();
    }
    // Counts every row in the table model, whatever the view scrolls to.
    int tableRows() { return child<QTableView>("dgdOData")->model()->rowCount(); }
    // isHidden is used because isVisible would be false on a page that is not current, even when
    // the button has been shown.
    bool printButtonsShown()
    {
        // The buttons sit on the chart pages, which are not the current page.
        return !child<QPushButton>("btnPrint1")->isHidden() && !child<QPushButton>("btnPrint2")->isHidden();
    }
    // Nothing found: the limits in the panels, the axes from 0 to 9999.
    void expectEmptyView()
    {
        // The expected panels and axes are the default limit values: low temperature 20 and high
        // humidity 60, with the axes at their untouched 0 to 9999.
        EXPECT_EQ(tableRows(), 0);
        EXPECT_FALSE(printButtonsShown());
        EXPECT_EQ(text("pnlMinT"), "20");
        EXPECT_EQ(text("pnlMaxH"), "60");
        EXPECT_EQ(yRange("Chart1"), std::make_pair(0.0, 9999.0));
        EXPECT_EQ(yRange("Chart2"), std::make_pair(0.0, 9999.0));
        EXPECT_EQ(series("Chart1"), nullptr);
        EXPECT_TRUE(window.temperaturePrintTitle().isEmpty());
    }

    // The declaration order is the build order: the context's paths must exist before the log and
    // the window take them.
    AppContext context = freshContext();
    DataLog log{context.paths.dataLogFile};
    DataLogViewer window{context};
};

// Row i reads 20 + 0.25 i, so row 59 reads 34.75 and row 119 reads 49.75.
double rising(int i) { return 20 + i * 0.25; }
// The readings cycle through -10, -10.5, -11, -11.5 and -12, all below zero.
double belowZero(int i) { return -10 - i % 5 * 0.5; }

TEST_F(DataLogViewerTest, ShowLoadsTheTagsAndResetsTheRange)
{
    // kOther has only older rows on kDay1, while kUid has a later row on kDay2 under a new name.
    addRows(kOther, QStringLiteral("Cold room"), kDay1, 2, rising);
    addRows(kUid, QStringLiteral("Old name"), kDay1, 2, rising);
    addRows(kUid, QStringLiteral("Freezer"), kDay2, 1, rising);
    window.show();

    EXPECT_EQ(window.windowTitle(), "Data Log");
    auto *grid = child<QTableWidget>("grdUID");
    // There are two rows, one per UID, not one per name. kUid is expected first, under the name
    // from its latest row, "Freezer".
    ASSERT_EQ(grid->rowCount(), 2);
    const QStringList headers{grid->horizontalHeaderItem(0)->text(), grid->horizontalHeaderItem(1)->text(),
                              grid->horizontalHeaderItem(2)->text()};
    EXPECT_EQ(headers, (QStringList{"NO", "Name", "UID"}));
    EXPECT_EQ(grid->item(0, 0)->text(), "1");
    EXPECT_EQ(grid->item(0, 1)->text(), "Freezer");
    EXPECT_EQ(grid->item(0, 2)->text(), kUid);
    EXPECT_EQ(grid->item(1, 1)->text(), "Cold room");
    EXPECT_EQ(grid->currentRow(), 0);

    EXPECT_EQ(child<QDateEdit>("dtEnd")->date(), QDate::currentDate());
    // The default range is yesterday to today, whatever days the rows carry.
    EXPECT_EQ(child<QDateEdit>("dtStart")->date(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(child<QLineEdit>("edTimeStart")->text(), "00:00");
    EXPECT_EQ(child<QLineEdit>("edTimeEnd")->text(), "23:59");
    // The wave dash where a font can draw it (setup-deps installs one),
    // never a missing-glyph box.
    auto *to = child<QLabel>("lblTo");
    // The expected label depends on whether a font that can draw the wave dash is installed on the
    // machine running the tests.
    const bool anyFontHasIt = !QFontDatabase::families().filter("Droid Sans Fallback").isEmpty();
    EXPECT_EQ(to->text(), anyFontHasIt ? "～" : "~");
    EXPECT_EQ(child<QPushButton>("btnView")->text(), "View(&V)");
    EXPECT_EQ(text("pnlMinT"), "20");
    EXPECT_EQ(text("pnlMaxT"), "30");
    EXPECT_EQ(text("pnlMinH"), "40");
    EXPECT_EQ(text("pnlMaxH"), "60");
    // With no rows viewed, the axes are set from the limit bars, one unit outside them: 20 to 30
    // gives 19 to 31, and 40 to 60 gives 39 to 61.
    EXPECT_EQ(yRange("Chart1"), std::make_pair(19.0, 31.0));
    EXPECT_EQ(yRange("Chart2"), std::make_pair(39.0, 61.0));
    EXPECT_FALSE(printButtonsShown());
}

TEST_F(DataLogViewerTest, WithoutSettingsFileOrRowsTheListStaysEmpty)
{
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 2, rising);
    // Removing the settings file leaves the tag list empty even though rows exist.
    QFile::remove(context.paths.settingsFile);
    window.show();
    EXPECT_EQ(child<QTableWidget>("grdUID")->rowCount(), 0);

    window.hide();
    // The settings file is back but the log is now empty, so the list is still empty. View with no
    // tag keeps the plain caption and shows the empty view.
    QFile(context.paths.settingsFile).open(QIODevice::WriteOnly);
    log.deleteAll();
    window.show();
    EXPECT_EQ(child<QTableWidget>("grdUID")->rowCount(), 0);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    EXPECT_EQ(window.windowTitle(), "Data Log");
    expectEmptyView();
}

TEST_F(DataLogViewerTest, ClickOnATagViewsItsRange)
{
    // 100 rows, one per second from midnight, with humidity 55.5. The other tag's three rows must
    // not show up.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 100, rising, 55.5);
    addRows(kOther, QStringLiteral("Cold room"), kDay1, 3, rising);
    window.show();
    setRange(kDay1, kDay1);
    // An end time of 00:00 still covers that whole minute, so seconds 0 to 59 give the 60 rows.
    child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("00:00"));
    clickTag(0);

    EXPECT_EQ(window.windowTitle(), "Data Log Freezer[E004010000001111]");
    ASSERT_EQ(tableRows(), 60); // 00:00:00 to 00:00:59
    EXPECT_EQ(tableCell(0, 0), "2024/03/05");
    EXPECT_EQ(tableCell(59, 1), "00:00:59");
    // Row 59 reads 20 + 59 * 0.25 = 34.75.
    EXPECT_EQ(tableCell(59, 2), "34.75");
    EXPECT_EQ(tableCell(59, 3), "55.5");
    EXPECT_EQ(text("pnlMinT"), "20");
    EXPECT_EQ(text("pnlMaxT"), "34.75");
    EXPECT_EQ(text("pnlMinH"), "55.5");
    EXPECT_EQ(text("pnlMaxH"), "55.5");
    // For these rows the expected axes sit one unit outside the extremes once rounded out: 20
    // gives 19 and 34.75 gives 36; humidity 55.5 gives 54 to 57.
    EXPECT_EQ(yRange("Chart1"), std::make_pair(19.0, 36.0));
    EXPECT_EQ(yRange("Chart2"), std::make_pair(54.0, 57.0));
    const QString range = QStringLiteral("Freezer 2024/03/05 00:00 ~ 2024/03/05 00:00");
    EXPECT_EQ(window.temperaturePrintTitle(), range);
    EXPECT_EQ(window.humidityPrintTitle(), range);
    // The chart titles go through chartDisplayText, so the text is escaped the same way before it
    // is compared.
    EXPECT_EQ(chart("Chart1")->title(), chartDisplayText(range + "  Min : [20]  Max : [34.75]"));
    EXPECT_EQ(chart("Chart2")->title(), chartDisplayText(range + "  Min : [55.5]  Max : [55.5]"));
    ASSERT_NE(series("Chart1"), nullptr);
    EXPECT_EQ(series("Chart1")->name(), "Freezer[E004010000001111]");
    // Markup characters are escaped, and the second of two spaces becomes a non-breaking space so
    // the title keeps both.
    EXPECT_EQ(chartDisplayText("A<B> & C  D"), "A&lt;B&gt; &amp; C &nbsp;D");
    EXPECT_EQ(series("Chart1")->count(), 60);
    EXPECT_EQ(series("Chart1")->pen().width(), 2);
    EXPECT_TRUE(printButtonsShown());
    EXPECT_TRUE(child<QWidget>("pnlRange")->isEnabled());
    EXPECT_TRUE(child<QWidget>("pnlUid")->isEnabled());
}

TEST_F(DataLogViewerTest, NegativeTemperaturesAndNoHumidity)
{
    // Without subZero the expected maximum is 0 rather than -10. The panels count sub-zero
    // readings as no reading, and neither chart draws a point.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 10, belowZero);
    window.show();
    setRange(kDay1, kDay2);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    ASSERT_EQ(tableRows(), 10);
    EXPECT_EQ(text("pnlMinT"), "-12");
    EXPECT_EQ(text("pnlMaxT"), "0");
    EXPECT_EQ(yRange("Chart1"), std::make_pair(-13.0, 1.0));
    EXPECT_EQ(text("pnlMinH"), "0");
    EXPECT_EQ(text("pnlMaxH"), "0");
    // All humidities are 0, so the humidity axis spans -1 to 1 around that single value.
    EXPECT_EQ(yRange("Chart2"), std::make_pair(-1.0, 1.0));
    // A humidity of 0 is no sensor, and without sub-zero temperatures a
    // temperature below 0 no reading: neither is drawn.
    EXPECT_EQ(series("Chart2")->count(), 0);
    EXPECT_EQ(series("Chart1")->count(), 0);
}

TEST_F(DataLogViewerTest, TheLineBreaksWhereNothingWasRead)
{
    // Every 30 s from midnight and again from 00:30, the program stopped
    // in between; a temperature-only tag.
    {
        test::LogRowWriter writer(context.paths.dataLogFile);
        // Rows 0 to 9 fall at 0, 30, ... 270 s (00:04:30). Rows 10 to 19 fall at 1500 + i * 30 s,
        // which starts at 1800 s (00:30:00). Between them is a 25.5 minute gap with no rows.
        for (int i = 0; i < 20; ++i)
            writer.add({QStringLiteral("Freezer"), kUid, kDay1,
                        QTime(0, 0).addSecs((i < 10 ? 0 : 1500) + i * 30).toString(QStringLiteral("hh:mm:ss")),
                        DataLog::numberText(20 + i % 3), QStringLiteral("0")});
    }
    window.show();
    setRange(kDay1, kDay1);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    ASSERT_EQ(tableRows(), 20);

    // gapStart is the last row before the gap and gapEnd the first row after it, as epoch
    // milliseconds, the x unit of the date-time axis.
    const double gapStart = QDateTime(kDay1, QTime(0, 4, 30)).toMSecsSinceEpoch();
    const double gapEnd = QDateTime(kDay1, QTime(0, 30)).toMSecsSinceEpoch();
    std::vector<QLineSeries *> runs;
    // The limit lines are series too; they are told apart by names ending in "limit", and skipping
    // them leaves only the data runs.
    for (QAbstractSeries *drawn : chart("Chart1")->series())
        if (auto *line = qobject_cast<QLineSeries *>(drawn); line && !line->name().endsWith("limit"))
            runs.push_back(line);
    // The gap splits the data into two series rather than one line bridging the missing half hour.
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0], series("Chart1"));
    ASSERT_EQ(runs[0]->count(), 10);
    ASSERT_EQ(runs[1]->count(), 10);
    EXPECT_EQ(runs[0]->at(0).x(), QDateTime(kDay1, QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(runs[0]->at(9).x(), gapStart);
    EXPECT_EQ(runs[1]->at(0).x(), gapEnd);
    // The second run is drawn like the first and named once in the legend.
    EXPECT_EQ(runs[1]->pen(), runs[0]->pen());
    // The second run shares the first run's pen, and its legend marker is hidden so the tag
    // appears once in the legend.
    EXPECT_FALSE(chart("Chart1")->legend()->markers(runs[1]).first()->isVisible());
    EXPECT_EQ(series("Chart2")->count(), 0);
}

TEST_F(DataLogViewerTest, WithSubZeroTheExtremesStartFromTheFirstRow)
{
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 10, belowZero, 0);
    // subZero is set before show(), so the window reads it when the range is viewed.
    context.monitor.subZero = true;
    window.show();
    setRange(kDay1, kDay2);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    ASSERT_EQ(tableRows(), 10);
    EXPECT_EQ(text("pnlMinT"), "-12");
    // With subZero, the extremes start from the first row's -10, not from 0, so the maximum is
    // -10.
    EXPECT_EQ(text("pnlMaxT"), "-10");
    EXPECT_TRUE(chart("Chart1")->title().endsWith(chartDisplayText("  Min : [-12]  Max : [-10]")))
        << qPrintable(chart("Chart1")->title());
    EXPECT_EQ(yRange("Chart1"), std::make_pair(-13.0, -8.0));
    EXPECT_EQ(text("pnlMinH"), "0");
    EXPECT_EQ(text("pnlMaxH"), "0");

    // A range with readings above 0 shows the same either way.
    addRows(kOther, QStringLiteral("Cold room"), kDay1, 10, rising, 40);
    // Closing and showing again reloads the tag grid, which picks up the new Cold room tag.
    window.close();
    window.show();
    setRange(kDay1, kDay2);
    auto *grid = child<QTableWidget>("grdUID");
    ASSERT_EQ(grid->rowCount(), 2);
    // Finds kOther's grid row instead of relying on the order of the two tags.
    clickTag(grid->item(0, 2)->text() == kOther ? 0 : 1);
    ASSERT_EQ(tableRows(), 10);
    EXPECT_EQ(text("pnlMinT"), "20");
    EXPECT_EQ(text("pnlMaxT"), "22.25");
    EXPECT_EQ(text("pnlMinH"), "40");
    EXPECT_EQ(text("pnlMaxH"), "40");
}

TEST_F(DataLogViewerTest, StartAfterEndFindsNothingAndKeepsTheCaption)
{
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 10, rising);
    window.show();
    setRange(kDay1, kDay1);
    clickTag(0);
    ASSERT_EQ(tableRows(), 10);
    const QString caption = window.windowTitle();

    setRange(kDay2, kDay1);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    EXPECT_EQ(window.windowTitle(), caption);
    expectEmptyView();
}

TEST_F(DataLogViewerTest, ChartsAreThinnedButExtremesAndTableUseEveryRow)
{
    // One spike in the middle of 20,000 rows.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 20000, [](int i) { return i == 12345 ? 99.5 : 20.0 + i % 10; });
    window.show();
    setRange(kDay1, kDay1);
    clickTag(0);
    ASSERT_EQ(tableRows(), 20000);
    EXPECT_EQ(text("pnlMaxT"), "99.5");
    const QList<QPointF> drawn = series("Chart1")->points();
    // Fewer points than rows are drawn, yet the spike must survive the thinning.
    EXPECT_LT(drawn.size(), 20000);
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QPointF &p) { return p.y() == 99.5; }));
}

// Two days of a row every 30 s: the whole range is drawn from minute
// summaries, a zoomed hour from every row.
TEST_F(DataLogViewerTest, ZoomAndPanReadTheShownSpanAndMoveBothCharts)
{
    // 5760 rows at 30 s steps cover two days, and humidity is a constant 50.
    addRows(
        kUid, QStringLiteral("Freezer"), kDay1, 2 * 2880, [](int i) { return 20.0 + i % 7; }, 50, 30);
    window.show();
    setRange(kDay1, kDay2);
    clickTag(0);
    ASSERT_EQ(tableRows(), 2 * 2880);
    // Over the whole two-day range the charts draw minute summaries, not each row.
    EXPECT_EQ(window.chartDetail(), ChartDetail::Minutes);
    const auto span = [&](const char *name) {
        const auto *axis = qobject_cast<QDateTimeAxis *>(chart(name)->axes(Qt::Horizontal).first());
        return std::make_pair(axis->min().toMSecsSinceEpoch(), axis->max().toMSecsSinceEpoch());
    };
    const auto whole = span("Chart1");
    // The axis spans first to last row: (5760 - 1) * 30000 ms.
    EXPECT_EQ(whole.second - whole.first, (2 * 2880 - 1) * 30000);
    // Every drawn point lies in the shown span or just beside it.
    const auto pointsNear = [&](const char *name, std::pair<qint64, qint64> shown) {
        const QList<QPointF> points = series(name)->points();
        const double margin = double(shown.second - shown.first) / 5;
        return !points.isEmpty() && std::all_of(points.begin(), points.end(), [&](const QPointF &p) {
            return p.x() >= double(shown.first) - margin && p.x() <= double(shown.second) + margin;
        });
    };

    auto *tabs = child<QTabWidget>("pcMain");
    tabs->setCurrentWidget(child<QWidget>("tsTemperature"));
    QChartView *view = child<QChartView>("Chart1");
    // Drag positions are fractions of the plot area, measured once before any zoom.
    const QRectF area = view->chart()->plotArea();
    const int y = int(area.center().y());
    const auto xAt = [&](double fraction) { return int(area.left() + fraction * area.width()); };
    // A left-button drag from 40% to 42% of the plot width zooms to that 2% slice of the span.
    // Both charts must then show the same span.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(xAt(0.4), y));
    QTest::mouseMove(view->viewport(), QPoint(xAt(0.42), y));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(xAt(0.42), y));
    const auto zoomed = span("Chart1");
    EXPECT_EQ(span("Chart2"), zoomed);
    // xAt truncates to whole pixels, so each end can be off by up to a pixel's worth of time; two
    // pixels is the tolerance.
    const double pixelMs = double(whole.second - whole.first) / area.width(); // ints round the clicks
    EXPECT_NEAR(double(zoomed.second - zoomed.first), double(whole.second - whole.first) * 0.02, 2 * pixelMs);
    EXPECT_NEAR(double(zoomed.first), double(whole.first) + double(whole.second - whole.first) * 0.4, 2 * pixelMs);
    EXPECT_EQ(window.chartDetail(), ChartDetail::Rows);
    EXPECT_TRUE(pointsNear("Chart1", zoomed));
    EXPECT_TRUE(pointsNear("Chart2", zoomed));
    // Every row of the span, each where it was logged.
    EXPECT_NEAR(series("Chart1")->count(), double(zoomed.second - zoomed.first) * 1.2 / 30000, 2);

    // Dragging with the right button to the left shows later rows.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(xAt(0.8), y));
    QTest::mouseMove(view->viewport(), QPoint(xAt(0.2), y));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, QPoint(xAt(0.2), y));
    const auto panned = span("Chart2");
    // By the whole pixels dragged over, in the plot area as it is now.
    const double dragged = double(xAt(0.8) - xAt(0.2)) / view->chart()->plotArea().width();
    EXPECT_NEAR(double(panned.first - zoomed.first), double(zoomed.second - zoomed.first) * dragged, 1000);
    EXPECT_TRUE(pointsNear("Chart2", panned));

    tabs->setCurrentWidget(child<QWidget>("tsHumidity"));
    // A double click on either chart restores the whole range on both charts and returns to minute
    // summaries.
    QTest::mouseDClick(child<QChartView>("Chart2")->viewport(), Qt::LeftButton, {}, QPoint(xAt(0.5), y));
    EXPECT_EQ(span("Chart1"), whole);
    EXPECT_EQ(span("Chart2"), whole);
    EXPECT_EQ(window.chartDetail(), ChartDetail::Minutes);
    EXPECT_TRUE(pointsNear("Chart2", whole));
}

TEST_F(DataLogViewerTest, TitleClicksSortDescendingThenAscendingAndTheWheelMovesTheRow)
{
    // Five rows read 20 to 21, so the largest No1 value is 21.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 5, rising);
    window.show();
    setRange(kDay1, kDay1);
    clickTag(0);
    ASSERT_EQ(tableRows(), 5);
    auto *table = child<QTableView>("dgdOData");
    QHeaderView *header = table->horizontalHeader();
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // One click on the No1 title puts the largest reading, 21, at the top.
    clickTitle(LogRange::No1);
    EXPECT_EQ(tableCell(0, LogRange::No1), "21");
    clickTitle(LogRange::IOTime);
    EXPECT_EQ(tableCell(0, LogRange::IOTime), "00:00:00");
    // A second click on the same title reverses the order, putting the last time, 00:00:04, at the
    // top.
    clickTitle(LogRange::IOTime);
    EXPECT_EQ(tableCell(0, LogRange::IOTime), "00:00:04");

    // Toward the user: next row; away: previous; never past either end.
    const auto turn = [&](int delta) {
        // A negative vertical delta is the wheel turned toward the user. The event goes straight
        // to the viewport so the table handles it, not the scroll bar.
        QWheelEvent wheel(QPointF(10, 10), table->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
        return table->currentIndex().row();
    };
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_EQ(turn(-120), 1);
    EXPECT_EQ(turn(-120), 2);
    EXPECT_EQ(turn(120), 1);
    EXPECT_EQ(turn(120), 0);
    // At row 0 a further turn away stays at 0, without wrapping or moving off the table.
    EXPECT_EQ(turn(120), 0);
}

TEST_F(DataLogViewerTest, ShownAgainAfterCloseStartsOverButKeepsTimesAndCaption)
{
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 5, rising);
    window.show();
    setRange(kDay1, kDay1);
    // These time texts are expected to survive close and show, while the dates reset.
    child<QLineEdit>("edTimeStart")->setText(QStringLiteral("00:00"));
    child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("12:30"));
    clickTag(0);
    ASSERT_EQ(tableRows(), 5);
    // btnExit hides the window; show() later starts it over.
    QTest::mouseClick(child<QPushButton>("btnExit"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());

    addRows(kOther, QStringLiteral("Cold room"), kDay1, 1, rising);
    window.show();
    EXPECT_EQ(child<QTableWidget>("grdUID")->rowCount(), 2);
    EXPECT_EQ(child<QDateEdit>("dtEnd")->date(), QDate::currentDate());
    EXPECT_EQ(child<QLineEdit>("edTimeEnd")->text(), "12:30");
    // The table, series and chart title are cleared on show, but the caption still names the last
    // viewed tag.
    EXPECT_EQ(tableRows(), 0);
    EXPECT_EQ(series("Chart1"), nullptr);
    EXPECT_TRUE(chart("Chart1")->title().isEmpty());
    EXPECT_EQ(window.windowTitle(), "Data Log Freezer[E004010000001111]");
}

TEST_F(DataLogViewerTest, PrintButtonOpensThePrintDialog)
{
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 5, rising);
    window.show();
    setRange(kDay1, kDay1);
    clickTag(0);
    ASSERT_TRUE(printButtonsShown());
    // The humidity page is made current so its print button is the one clicked.
    child<QTabWidget>("pcMain")->setCurrentWidget(child<QWidget>("tsHumidity"));
    bool asked = false;
    // The hook answers the next modal print dialog by rejecting it and records that it appeared,
    // so the click does not block the test.
    test::whenModal<QPrintDialog>([&](QPrintDialog *dialog) {
        asked = true;
        dialog->reject();
    });
    QTest::mouseClick(child<QPushButton>("btnPrint2"), Qt::LeftButton);
    EXPECT_TRUE(asked);
}

TEST_F(DataLogViewerTest, ExportWritesTheViewedRangeAsShown)
{
    // 200 rows at 1 s; an end time of 00:01 keeps 00:00:00 to 00:01:59, which is 120 rows.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 200, rising, 55.5);
    window.show();
    EXPECT_TRUE(child<QPushButton>("btnExport")->isHidden());
    setRange(kDay1, kDay1);
    child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("00:01"));
    auto *view = child<QPushButton>("btnView");
    // The View button's x position is taken before Export appears, to check that showing Export
    // does not shift it.
    const int viewAt = view->mapTo(&window, QPoint()).x();
    clickTag(0);
    ASSERT_EQ(tableRows(), 120);
    EXPECT_FALSE(child<QPushButton>("btnExport")->isHidden());
    // Pending layout requests are flushed first, so the position read is the one after the
    // relayout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(view->mapTo(&window, QPoint()).x(), viewAt) << "View stays where it was clicked";

    const QString path = context.paths.dataFolder + QStringLiteral("range.csv");
    ASSERT_TRUE(window.exportCsv(path));
    EXPECT_EQ(child<QStatusBar>("sbMain")->currentMessage(), QStringLiteral("Saved to ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // 122 pieces: a header line, 120 rows, and an empty piece after the final newline. Lines end
    // in CRLF, so each row keeps a trailing '\r'.
    ASSERT_EQ(lines.size(), 122);
    EXPECT_EQ(lines[1], "2024/03/05,00:00:00,20,55.5,Freezer,E004010000001111\r");
    EXPECT_EQ(lines[120], "2024/03/05,00:01:59,49.75,55.5,Freezer,E004010000001111\r");

    // A range without rows has nothing to export.
    setRange(kDay2, kDay2);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>("btnExport")->isHidden());
    // With no rows in the range, export writes nothing and returns false.
    EXPECT_FALSE(window.exportCsv(path + QStringLiteral(".2")));
}

// A date typed as a whole over the box's text takes, year and all; a
// separator typed after a section the box left by itself skips nothing.
TEST_F(DataLogViewerTest, DatesTypedAsAWholeTake)
{
    window.show();
    window.activateWindow();
    // Key clicks need the window active; otherwise focus and typing would not reach the date box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct
    {
        const char *box;
        const char *typed;
        QDate date;
    } cases[] = {
        {"dtStart", "2025/12/14", QDate(2025, 12, 14)},
        {"dtEnd", "2024/1/5", QDate(2024, 1, 5)},
        {"dtStart", "20230607", QDate(2023, 6, 7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *box = child<QDateEdit>(c.box);
        // Each case starts from a date unlike its expected result, so a typed date that does not
        // take fails the check.
        box->setDate(QDate(2026, 5, 3));
        box->setFocus();
        // Ctrl+A selects all the box's text, so the typed characters replace the whole date rather
        // than one section; Tab commits it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->date(), c.date);
    }
}

// Screen readers list a menu by its accessible name, as the menu bar's are.
TEST_F(DataLogViewerTest, ReportMenuIsNamedForScreenReaders)
{
    // The menu is attached to btnReport, and its two actions are what screen readers list as its
    // children.
    QMenu *menu = child<QPushButton>("btnReport")->menu();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Report");
    ASSERT_EQ(accessible->childCount(), 2);
    EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), "Save as PDF...");
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), "Print...");
}

// A combo box's name is its current text to screen readers on this
// platform; what it is for comes from the label it is the buddy of.
TEST_F(DataLogViewerTest, DataSourceBoxIsLabelledForScreenReaders)
{
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(child<QComboBox>("cbSource"));
    ASSERT_NE(box, nullptr);
    QStringList labels;
    // The box's label relation comes from a label whose buddy is the box; exactly one such label
    // is expected.
    for (const auto &[label, relation] : box->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{"Data source"});
}

TEST_F(DataLogViewerTest, ReportOfTheViewedRangeWithTheLimitsInForce)
{
    // Limits are set on the context before show(); humidity low stays at its default 40, as the
    // Limits line expects.
    addRows(kUid, QStringLiteral("Freezer"), kDay1, 200, rising, 55.5);
    context.monitor.temperatureLow = 18;
    context.monitor.temperatureHigh = 26;
    context.monitor.humidityHigh = 70;
    window.show();
    EXPECT_TRUE(child<QPushButton>("btnReport")->isHidden());
    setRange(kDay1, kDay1);
    child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("00:01"));
    clickTag(0);
    EXPECT_FALSE(child<QPushButton>("btnReport")->isHidden());

    const QString path = context.paths.dataFolder + QStringLiteral("report.pdf");
    ASSERT_TRUE(window.saveReportPdf(path));
    // pdftotext turns the PDF into plain text, and simplified() collapses its whitespace so
    // phrases match across layout breaks.
    const QString text = test::programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Tag: Freezer [E004010000001111]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Range: 2024/03/05 00:00 ~ 2024/03/05 00:01")));
    EXPECT_TRUE(text.contains(QStringLiteral("Limits: temperature 18 to 26 °C, humidity 40 to 70 %RH")));
    // Readings counts the 120 rows of the viewed range, not all 200 written.
    EXPECT_TRUE(text.contains(QStringLiteral("Readings: 120")));

    // A range without rows has no report.
    setRange(kDay2, kDay2);
    QTest::mouseClick(child<QPushButton>("btnView"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>("btnReport")->isHidden());
    EXPECT_FALSE(window.saveReportPdf(path + QStringLiteral(".2")));
    // With no rows, no report file is created at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));
}

// A tag with limits of its own: the charts draw them and the report judges
// by them; a quantity without limits of its own has no line and no time
// beyond.
TEST_F(DataLogViewerTest, ATagsOwnLimitsAreDrawnAndJudgeTheReport)
{
    // Stored before show(), so the window reads the tag's own limits from the settings file. The
    // parsed text gives a temperature low of 2 and high of 8 and no humidity limits.
    ASSERT_TRUE(TagLimitStore(IniFile(context.paths.settingsFile)).set(kUid, *TagLimits::parse("2,8,,,0")));
    addRows(kUid, QStringLiteral("Fridge"), kDay1, 200, rising, 55.5);
    window.show();
    setRange(kDay1, kDay1);
    child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("00:01"));
    clickTag(0);

    QStringList lines;
    for (const char *name : {"Chart1", "Chart2"})
        for (QAbstractSeries *series : chart(name)->series())
            if (auto *line = qobject_cast<QLineSeries *>(series); line && line->name().endsWith("limit"))
                lines << QStringLiteral("%1 %2 %3").arg(name, line->name()).arg(line->at(0).y());
    // Only Chart1 carries limit lines, since the tag has no humidity limits of its own.
    EXPECT_EQ(lines, (QStringList{"Chart1 Low limit 2", "Chart1 High limit 8"}));

    const QString path = context.paths.dataFolder + QStringLiteral("report.pdf");
    ASSERT_TRUE(window.saveReportPdf(path));
    const QString text = test::programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Limits: temperature 2 to 8 °C, humidity not watched")))
        << qPrintable(text);
    // The figures column by column: the temperature's minimum, maximum, mean,
    // kinetic mean, time above and below; then the humidity's.
    EXPECT_TRUE(
        text.contains(QStringLiteral("20.00 49.75 34.88 38.28 0:01:59 0:00:00 55.50 55.50 55.50 0:00:00 0:00:00")))
        << qPrintable(text);
}

TEST_F(DataLogViewerTest, VerifyDataLogSaysWhetherTheLogIsAsWritten)
{
    // Rows appended through DataLog itself, so the log's chain covers them, unlike the direct edit
    // further down.
    ASSERT_TRUE(log.openAppend());
    for (int second = 0; second < 3; ++second)
        log.append(LogRecord{"Freezer", kUid, kDay1, QTime(10, 0, second).toString("hh:mm:ss"), -20, 0, 1});
    log.closeAppend();
    window.show();

    // answerMessage answers the next message box with Ok and keeps its text, so the verify click
    // does not block.
    auto seen = test::answerMessage(QMessageBox::Ok);
    child<QPushButton>("btnVerify")->click();
    ASSERT_TRUE(seen->seen);
    EXPECT_TRUE(seen->text.startsWith("intact: 3 readings")) << qPrintable(seen->text);

    {
        const SqliteDb editor(context.paths.dataLogFile, SqliteDb::Mode::ReadWrite);
        // Changes a stored reading directly in the table. The next check must then report that row
        // by its DataNo.
        ASSERT_TRUE(editor.exec("UPDATE RFIDIOData SET No1 = '-5' WHERE DataNo = 2"));
    }
    seen = test::answerMessage(QMessageBox::Ok);
    child<QPushButton>("btnVerify")->click();
    ASSERT_TRUE(seen->seen);
    EXPECT_EQ(seen->text, "not intact: RFIDIOData DataNo 2 changed");
    // The button stays usable after a failed check, so the log can be checked again.
    EXPECT_TRUE(child<QPushButton>("btnVerify")->isEnabled());
}

// A freezer without a humidity sensor, read every minute from 10:00, the
// program restarted after 10:04 and reading again from 10:16; its own
// limits set now (0 to 50) are not those it was judged against.
class RangeReportJournalTest : public DataLogViewerTest
{
protected:
    // Nine readings a minute apart with a 12-minute gap after 10:04, humidity 0. The tag's own
    // limits stored now are 0 to 50, so readings judged by these alone are all within limits.
    RangeReportJournalTest()
    {
        EXPECT_TRUE(TagLimitStore(IniFile(context.paths.settingsFile)).set(kUid, *TagLimits::parse("0,50,,,0")));
        {
            test::LogRowWriter writer(context.paths.dataLogFile);
            const std::pair<const char *, double> readings[] = {{"10:00:00", 21}, {"10:01:00", 18}, {"10:02:00", 19},
                                                                {"10:03:00", 32}, {"10:04:00", 29}, {"10:16:00", 17},
                                                                {"10:17:00", 21}, {"10:18:00", 29}, {"10:19:00", 25}};
            for (const auto &[time, temperature] : readings)
                EXPECT_TRUE(writer.add({QStringLiteral("Freezer"), kUid, kDay1, QString::fromLatin1(time),
                                        DataLog::numberText(temperature), QStringLiteral("0")}));
        }
        // The journal's table lives in the same data log file, created after the rows are written.
        EXPECT_TRUE(AlarmJournal::createTableIfMissing(context.paths.dataLogFile));
    }

    // Builds a time on kDay1 from "hh:mm" or "hh:mm:ss" text.
    static QDateTime at(const char *time) { return QDateTime(kDay1, QTime::fromString(QLatin1String(time))); }

    void record(const AlarmEvent &event) { EXPECT_TRUE(journal.record(event)); }

    // Events with an empty uid are named "Bench" and others "Freezer". A bound makes the event a
    // temperature one; without a bound it has no quantity.
    void record(AlarmKind kind, const char *time, const QString &uid, AlarmBound bound = AlarmBound::None,
                std::optional<double> value = {}, std::optional<double> limit = {}, const QString &who = {},
                const QString &detail = {}, const QString &comment = {})
    {
        AlarmEvent e;
        e.time = at(time);
        e.kind = kind;
        e.uid = uid;
        e.name = uid.isEmpty() ? QStringLiteral("Bench") : QStringLiteral("Freezer");
        e.quantity = bound == AlarmBound::None ? AlarmQuantity::None : AlarmQuantity::Temperature;
        e.bound = bound;
        e.value = value;
        e.limit = limit;
        e.operatorName = who;
        e.detail = detail;
        e.comment = comment;
        record(e);
    }

    // The report of 10:00 to 10:19, as laid out and as running text.
    std::pair<QString, QString> reportText()
    {
        window.show();
        setRange(kDay1, kDay1);
        child<QLineEdit>("edTimeStart")->setText(QStringLiteral("10:00"));
        child<QLineEdit>("edTimeEnd")->setText(QStringLiteral("10:19"));
        clickTag(0);
        const QString path = context.paths.dataFolder + QStringLiteral("report.pdf");
        EXPECT_TRUE(window.saveReportPdf(path));
        return {
            test::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}),
            test::programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified()};
    }

    // Opens the same file the rows and the journal table were written to.
    AlarmJournal journal{context.paths.dataLogFile};
};

// The first whole line of `text` from `from` on that `pattern` matches.
QRegularExpressionMatch lineMatch(const QString &text, const QString &pattern, qsizetype from = 0)
{
    // The pattern must fill a whole line apart from surrounding whitespace; MultilineOption makes
    // ^ and $ match at each line in the layout text.
    return QRegularExpression(QStringLiteral("^\\s*") + pattern + QStringLiteral("\\s*$"),
                              QRegularExpression::MultilineOption)
        .match(text, from);
}

bool hasLine(const QString &text, const QString &pattern) { return lineMatch(text, pattern).hasMatch(); }

// The limits changed at 10:10, while the program ran; each reading is judged
// against the limits journalled for its time.
TEST_F(RangeReportJournalTest, EachReadingIsJudgedByTheLimitsJournalledForItsTime)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    // A default MonitorSettings gives the limit bars at 20 to 30 and 40 to 60, journalled as in
    // force just before the range.
    MonitorSettings bars; // the limit bars at 20 to 30 and 40 to 60
    record(barsInForceEvent(at("09:59:30"), bars));
    record(AlarmKind::Raised, "10:03:00", kUid, AlarmBound::High, 32, 30);
    record(AlarmKind::Cleared, "10:04:00", kUid, AlarmBound::High, 29, 30);
    record(AlarmKind::LinkLost, "10:05:00", QString());
    // This is a delivery record with no uid, and it is expected to be left out of the report's
    // events.
    record(AlarmKind::MailSent, "10:05:10", QString()); // delivery, not the tag's event
    // This event belongs to the other tag, so it must not appear in this tag's report.
    record(AlarmKind::Raised, "10:06:00", kOther, AlarmBound::Low, 1, 2);
    const TagLimits own = *TagLimits::parse("22,28,,,0");
    record(tagLimitsChangedEvent(at("10:10:00"), kUid, QStringLiteral("Freezer"), std::nullopt, own));
    record(barsInForceEvent(at("10:15:50"), bars));
    // Both records at 10:15:50 come just before the readings resume at 10:16, so the limits after
    // the gap are still 22 to 28.
    record(tagLimitsInForceEvent(at("10:15:50"), kUid, QStringLiteral("Freezer"), own));
    record(AlarmKind::LinkRestored, "10:16:05", QString());
    record(AlarmKind::Raised, "10:18:30", kUid, AlarmBound::High, 29, 28);
    record(AlarmKind::Acknowledged, "10:19:10", kUid, AlarmBound::High, 29, 28, QStringLiteral("anna"),
           QString::fromLatin1(kMainWindowDetail), QStringLiteral("door shut, stock checked"));
    record(AlarmKind::Cleared, "10:25:00", kUid, AlarmBound::High, 25, 28);
    const auto [text, words] = reportText();

    // By hand: 20 to 30 until 10:10, then 22 to 28 and humidity not watched.
    // Below: 10:01 (18), 10:02 (19), then 10:16 (17) and 10:17 (21), a
    // minute each; above: 10:03 (32) and 10:18 (29). 10:04 to 10:16 is a
    // span not monitored; 10:00 (21) and 10:04 (29) lay within 20 to 30.
    EXPECT_TRUE(text.contains(QStringLiteral("Readings: 9"))) << qPrintable(text);
    // 10:04 to 10:16 has no readings, so it is one span of 12 minutes, not counted above or below
    // any limit.
    EXPECT_TRUE(text.contains(QStringLiteral("Not monitored: 0:12:00 in 1 span")));
    EXPECT_TRUE(text.contains(QStringLiteral("Limits: changed within the range, 2 periods")));
    EXPECT_FALSE(text.contains(QStringLiteral("set now")));
    for (const char *line :
         {"Minimum\\s+17.00\\s+-", "Maximum\\s+32.00\\s+-", "Mean\\s+23.44\\s+-",
          "Time above high limit\\s+0:02:00\\s+0:00:00", "Time below low limit\\s+0:04:00\\s+0:00:00"})
        EXPECT_TRUE(hasLine(text, QLatin1String(line))) << line;

    EXPECT_TRUE(hasLine(text, QStringLiteral("2024/03/05 10:00:00\\s+2024/03/05 10:10:00\\s+20\\s+30\\s+40\\s+60")));
    // The second period ends at 10:19:59, since an end time of 10:19 covers that whole minute.
    EXPECT_TRUE(hasLine(text, QStringLiteral("2024/03/05 10:10:00\\s+2024/03/05 10:19:59\\s+22\\s+28\\s+-\\s+-")));

    // The tag's events and the reader link's within the range, oldest
    // first, each detail under its event; not the other tag's, nor those
    // before or after the range.
    EXPECT_TRUE(text.contains(QStringLiteral("Alarm events: 9 (listed further on)")));
    const QString events[] = {
        QStringLiteral("2024/03/05 10:03:00\\s+raised\\s+temperature high\\s+32\\s+30"),
        QStringLiteral("2024/03/05 10:04:00\\s+cleared\\s+temperature high\\s+29\\s+30"),
        QStringLiteral("2024/03/05 10:05:00\\s+link lost"),
        QStringLiteral("2024/03/05 10:10:00\\s+limits changed"),
        QStringLiteral("none -> 22,28,,,0"),
        QStringLiteral("2024/03/05 10:15:50\\s+limits in force"),
        QStringLiteral("main window: 20,30,40,60,0"),
        QStringLiteral("2024/03/05 10:15:50\\s+limits in force"),
        QStringLiteral("22,28,,,0"),
        QStringLiteral("2024/03/05 10:16:05\\s+link restored"),
        QStringLiteral("2024/03/05 10:18:30\\s+raised\\s+temperature high\\s+29\\s+28"),
        QStringLiteral("2024/03/05 10:19:10\\s+acknowledged\\s+temperature high\\s+29\\s+28\\s+anna"),
        QStringLiteral("main window"),
        QStringLiteral("comment: door shut, stock checked"),
    };
    // Each event is then searched from where the last match ended, so the list must appear in this
    // order, each detail line after its event.
    qsizetype from = lineMatch(text, QStringLiteral("Alarm events")).capturedEnd();
    ASSERT_GT(from, 0);
    for (const QString &event : events) {
        const QRegularExpressionMatch m = lineMatch(text, event, from);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(event);
        from = m.capturedEnd();
    }
    // Events before or after the range and the other tag's event do not appear anywhere in the
    // text.
    EXPECT_FALSE(text.contains(QStringLiteral("10:06:00")));
    EXPECT_FALSE(text.contains(QStringLiteral("09:59:30")));
    EXPECT_FALSE(text.contains(QStringLiteral("10:25:00")));

    // Printed now by this user with this program, from this data log as its
    // chain's latest link stands; then the lines to sign.
    SqliteDb db(context.paths.dataLogFile, SqliteDb::Mode::ReadOnly);
    // The latest link in LogChain is the newest by Seq; the report is expected to quote its first
    // 16 characters.
    SqliteStatement link(db, "SELECT Link FROM LogChain ORDER BY Seq DESC LIMIT 1");
    ASSERT_EQ(link.step(), SQLITE_ROW);
    // Matched against the simplified text, so the footer and the sign-off lines read as one run of
    // words.
    const QRegularExpressionMatch printed =
        QRegularExpression(QStringLiteral("Printed (\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d) by (.*), Plova "
                                          "Temperature 9.8.7, data log (.*), chain ([0-9a-f]{16}) Reviewed by Date "
                                          "Signature Page"))
            .match(words);
    ASSERT_TRUE(printed.hasMatch()) << qPrintable(words);
    const QDateTime printedAt = QDateTime::fromString(printed.captured(1), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    // The printed time must be within a minute of now, allowing for the time the report took to
    // save.
    EXPECT_LE(qAbs(printedAt.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(printed.captured(2), loginName());
    EXPECT_EQ(printed.captured(3), QFileInfo(context.paths.dataLogFile).absoluteFilePath());
    EXPECT_EQ(printed.captured(4), QString::fromLatin1(link.text(0).first(16)));
}

// Without the journal's record the limits set now apply, and the report
// says so: over the whole range, or until the journal's first record.
TEST_F(RangeReportJournalTest, LimitsTheJournalDoesNotRecordAreThoseSetNow)
{
    // No journal records at all, so the limits set now, 0 to 50, apply throughout, and every
    // reading lies within them.
    auto [text, words] = reportText();
    EXPECT_TRUE(text.contains(QStringLiteral("Limits: temperature 0 to 50 °C, humidity not watched")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Limits are those set now: no record of them in the journal.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Alarm events: none in this range")));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Time above high limit\\s+0:00:00\\s+0:00:00")));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Time below low limit\\s+0:00:00\\s+0:00:00")));

    // A start at 10:10 with the bars only: the tag had no limits of its own
    // then, and 10:16 (17) lay below 20.
    record(barsInForceEvent(at("10:10:00"), MonitorSettings()));
    // The report is made again by viewing and saving over the same path, now with the new journal
    // record.
    std::tie(text, words) = reportText();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Limits before 2024/03/05 10:10:00 are those set now: no record of them in the journal.")))
        << qPrintable(text);
    EXPECT_TRUE(hasLine(text, QStringLiteral("2024/03/05 10:00:00\\s+2024/03/05 10:10:00\\s+0\\s+50\\s+-\\s+-")));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Time above high limit\\s+0:00:00\\s+0:00:00")));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Time below low limit\\s+0:01:00\\s+0:00:00")));
}

} // namespace
} // namespace plova
