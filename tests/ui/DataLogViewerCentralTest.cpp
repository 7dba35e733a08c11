// The data log viewer over the central database of a real PostgreSQL server
// of the test's own, filled from two stations' data logs by CentralBatch as
// the forwarder sends them: the tags with their stations, exactly the rows
// of a range, the server's sort, the charts, the CSV export and the report
// as the same viewer shows them over one station's own log, the alarm
// events of every station with their stations; a server that cannot be
// reached leaves this station's log working.
#include "ColumnsInView.h"
#include "central/CentralBatch.h"
#include "central/CentralSchema.h"
#include "central/LocalOutbox.h"
#include "central/PgConnection.h"
#include "datalog/DataLog.h"
#include "datalog/RangeTableModel.h"
#include "datalog/SqliteDb.h"
#include "export/RangeReport.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/JournalEvents.h"
#include "support/LogRowWriter.h"
#include "support/PgSuite.h"
#include "support/TestEnv.h"
#include "ui/AlarmLogPage.h"
#include "ui/DataLogViewer.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

namespace plova {
namespace {

using test::PgServer;

const QDate kDay1(2024, 3, 5), kDay3(2024, 3, 7);
const QString kUid1 = QStringLiteral("E004010000001111");
const QString kUid2 = QStringLiteral("E004010000002222");
const QString kStationA = QStringLiteral("Cold room 1");
// Quotes in a value that only ever travels as a parameter.
const QString kStationB = QStringLiteral("O'Brien's room");

struct Reading
{
    QString uid, date, time, no1, no2;
};

// One station: its own data log and settings file.
struct Station
{
    QString name;
    AppContext context;
    std::vector<Reading> readings;

    void add(const QString &uid, const QString &tagName, int count, int stepSeconds,
             const std::function<QString(int)> &temperature)
    {
        test::LogRowWriter writer(context.paths.dataLogFile);
        for (int i = 0; i < count; ++i) {
            const QDateTime when = QDateTime(kDay1, QTime(0, 0)).addSecs(qint64(i) * stepSeconds);
            const Reading r{uid, when.date().toString(Qt::ISODate), when.time().toString(QStringLiteral("hh:mm:ss")),
                            temperature(i), QString::number(40 + i % 13)};
            EXPECT_TRUE(writer.add({tagName, r.uid, r.date, r.time, r.no1, r.no2}));
            readings.push_back(r);
        }
    }

    void addEvent(AlarmKind kind, const QString &uid, const QString &tagName, const QDateTime &time,
                  const QString &detail = QString(), const QString &comment = QString())
    {
        AlarmEvent event = test::journalEvent(kind, uid, tagName, time, detail);
        event.comment = comment;
        EXPECT_TRUE(AlarmJournal(context.paths.dataLogFile).record(event));
    }

    // Sends every reading and alarm event to the central database as the
    // forwarder does.
    QString forward(PgConnection &server)
    {
        LocalOutbox outbox(context.paths.dataLogFile);
        CentralSchema schema(server);
        QString reason = schema.ensure();
        if (!reason.isEmpty() || !outbox.open(&reason))
            return reason;
        for (const LocalOutbox::Table table : {LocalOutbox::Table::Readings, LocalOutbox::Table::Events})
            for (;;) {
                const std::optional<CentralBatch> batch =
                    CentralBatch::read(outbox, table, name, outbox.position(table), 5000);
                if (!batch)
                    return outbox.lastError();
                if (batch->rowCount() == 0)
                    break;
                if (!batch->send(server, schema, &reason))
                    return reason;
                outbox.advance(table, batch->lastRowNumber());
            }
        return QString();
    }

    // The readings of one tag within a range, as "date|time|no1|no2" lines
    // with the date as the table shows it.
    QStringList rowsOf(const QString &uid, const QString &from, const QString &to) const
    {
        QStringList lines;
        for (const Reading &r : readings) {
            const QString at = r.date + QLatin1Char(' ') + r.time;
            if (r.uid == uid && at >= from && at <= to)
                lines << QString(r.date).replace(u'-', u'/') + u'|' + r.time + u'|' + r.no1 + u'|' + r.no2;
        }
        return lines;
    }
};

// The first point where two lines differ, for a readable failure.
::testing::AssertionResult samePoints(const std::vector<QPointF> &actual, const std::vector<QPointF> &expected)
{
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i)
        if (i >= actual.size() || i >= expected.size() || actual[i] != expected[i]) {
            const auto text = [&](const std::vector<QPointF> &line) {
                return i < line.size() ? QDateTime::fromMSecsSinceEpoch(qint64(line[i].x())).toString(Qt::ISODate) + ' '
                                             + QString::number(line[i].y())
                                       : QStringLiteral("<none>");
            };
            return ::testing::AssertionFailure()
                   << "point " << i << " of " << actual.size() << "/" << expected.size() << ": "
                   << qPrintable(text(actual)) << " != " << qPrintable(text(expected));
        }
    return ::testing::AssertionSuccess();
}

// Per minute of a chart: the lowest and highest temperature and humidity.
std::map<qint64, std::array<double, 4>> minuteExtremes(const RangeChart &chart)
{
    std::map<qint64, std::array<double, 4>> minutes;
    for (size_t i = 0; i < chart.when.size(); ++i) {
        const double t = chart.temperatures[i], h = chart.humidities[i];
        const auto [at, added] = minutes.try_emplace(qint64(chart.when[i]) / 60000, std::array<double, 4>{t, t, h, h});
        std::array<double, 4> &e = at->second;
        e = {std::min(e[0], t), std::max(e[1], t), std::min(e[2], h), std::max(e[3], h)};
    }
    return minutes;
}

std::pair<double, double> valueRange(const std::vector<QPointF> &points)
{
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    return points.empty() ? std::pair(0.0, 0.0) : std::pair(low->y(), high->y());
}

// A viewer over one context, and what the tests read back from it.
struct Viewer
{
    explicit Viewer(AppContext &context)
        : window(context)
    {
        window.show();
    }

    template<class T>
    T *child(const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableWidget *tags() { return child<QTableWidget>("grdUID"); }
    QString status() { return child<QStatusBar>("sbMain")->currentMessage(); }

    QStringList tagList()
    {
        QStringList lines;
        for (int row = 0; row < tags()->rowCount(); ++row)
            lines << tags()->item(row, 1)->text() + u'|' + tags()->item(row, 2)->text() + u'|'
                         + tags()->item(row, 3)->text();
        return lines;
    }

    void view(const QString &uid, const QString &station, QDate start, const QString &startTime, QDate end,
              const QString &endTime)
    {
        for (int row = 0; row < tags()->rowCount(); ++row)
            if (tags()->item(row, 2)->text() == uid && tags()->item(row, 3)->text() == station)
                tags()->setCurrentCell(row, 1);
        child<QDateEdit>("dtStart")->setDate(start);
        child<QDateEdit>("dtEnd")->setDate(end);
        child<QLineEdit>("edTimeStart")->setText(startTime);
        child<QLineEdit>("edTimeEnd")->setText(endTime);
        window.view();
    }

    // Every row of the table, window by window; a page the central database
    // serves comes once the draw that asked for it is over.
    QStringList table()
    {
        RangeTableModel &model = const_cast<RangeTableModel &>(window.rows());
        QStringList lines;
        for (qint64 start = 0; start < model.totalRows(); start += model.windowRows()) {
            model.setWindowStart(start);
            for (int row = 0; row < model.rowCount(); ++row) {
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return !model.data(model.index(row, LogRange::IOTime)).toString().isEmpty(); }, 10000))
                    << "row " << row;
                QStringList cells;
                for (int column = 0; column < model.columnCount(); ++column)
                    cells << model.data(model.index(row, column)).toString();
                lines << cells.join(u'|');
            }
        }
        model.setWindowStart(0);
        return lines;
    }

    std::vector<QPointF> points(const char *chartName)
    {
        const auto *series = child<QChartView>(chartName)->chart()->findChild<QLineSeries *>();
        const QList<QPointF> points = series ? series->points() : QList<QPointF>();
        return {points.begin(), points.end()};
    }

    QString title(const char *chartName) { return child<QChartView>(chartName)->chart()->title(); }

    DataLogViewer window;
};

class DataLogViewerCentralTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        PgSuite::SetUp();
        if (HasFatalFailure())
            return;
        central.host = QStringLiteral("127.0.0.1");
        central.port = server().port();
        central.database = database();
        central.user = QString::fromLatin1(PgServer::kUser);
        central.sslMode = QStringLiteral("disable");

        a = std::make_unique<Station>(Station{kStationA, contextFor(kStationA), {}});
        b = std::make_unique<Station>(Station{kStationB, contextFor(kStationB), {}});
        // Station A: a tag every two minutes for three days, another for an
        // hour. Station B: the same UID under another name, every minute,
        // with a few readings that are not plain numbers.
        a->add(kUid1, QStringLiteral("Tank1"), 3 * 720, 120,
               [](int i) { return DataLog::numberText(20 + i % 37 * 0.25); });
        a->add(kUid2, QStringLiteral("Tank2"), 60, 60, [](int i) { return DataLog::numberText(4 + i * 0.01); });
        const QString odd[] = {QStringLiteral(" 21.5"), QStringLiteral("+3"), QStringLiteral("abc"), QString(),
                               QStringLiteral("-0.5e1")};
        b->add(kUid1, QStringLiteral("Freezer"), 3 * 1440, 60,
               [&](int i) { return i % 500 < 5 ? odd[i % 500] : DataLog::numberText(-18 + i % 23 * 0.5); });
        // Alarm events of both stations, three of them at the same moment.
        const auto at = [](QDate day, int hour, int minute) { return QDateTime(day, QTime(hour, minute)); };
        a->addEvent(AlarmKind::Raised, kUid1, QStringLiteral("Tank1"), at(kDay1, 10, 0));
        a->addEvent(AlarmKind::LinkLost, QString(), QStringLiteral("Bench"), at(kDay1, 10, 0));
        a->addEvent(AlarmKind::Cleared, kUid1, QStringLiteral("Tank1"), at(kDay1, 11, 0));
        a->addEvent(AlarmKind::Raised, kUid2, QStringLiteral("Tank \"2\", east"), at(kDay1, 12, 0));
        b->addEvent(AlarmKind::Raised, kUid1, QStringLiteral("Freezer"), at(kDay1, 10, 0));
        b->addEvent(AlarmKind::Acknowledged, kUid1, QStringLiteral("Freezer"), at(kDay1, 10, 30), QString(),
                    QStringLiteral("door shut, \"late\""));
        b->addEvent(AlarmKind::CommandFailed, kUid1, QStringLiteral("Freezer"), at(kDay3, 8, 0),
                    QStringLiteral("exit status 1, \"no mail\""));

        QString failure;
        const std::unique_ptr<PgConnection> connection = PgConnection::open(central, &failure);
        ASSERT_NE(connection, nullptr) << qPrintable(failure);
        ASSERT_EQ(a->forward(*connection), QString());
        ASSERT_EQ(b->forward(*connection), QString());
    }

    AppContext contextFor(const QString &station) const
    {
        AppContext context;
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("station")));
        prepareDataFolder(context.paths);
        IniFile(context.paths.settingsFile).writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
        DataLog(context.paths.dataLogFile).createIfMissing();
        AlarmJournal::createTableIfMissing(context.paths.dataLogFile);
        context.central = central;
        context.central.station = station;
        return context;
    }

    // Station A's viewer switched to the central database.
    std::unique_ptr<Viewer> centralViewer()
    {
        auto viewer = std::make_unique<Viewer>(a->context);
        auto *sources = viewer->child<QComboBox>("cbSource");
        EXPECT_EQ(sources->count(), 2);
        EXPECT_EQ(viewer->window.source(), DataLogViewer::LocalSource);
        sources->setCurrentIndex(DataLogViewer::CentralSource);
        EXPECT_EQ(viewer->window.source(), DataLogViewer::CentralSource) << qPrintable(viewer->status());
        return viewer;
    }

    CentralSettings central;
    std::unique_ptr<Station> a, b;
};

TEST_F(DataLogViewerCentralTest, ListsEveryStationsTagsAndViewsExactlyTheRowsOfARange)
{
    const auto viewer = centralViewer();
    EXPECT_FALSE(viewer->tags()->isColumnHidden(3));
    EXPECT_EQ(viewer->tagList(), (QStringList{QStringLiteral("Tank1|E004010000001111|Cold room 1"),
                                              QStringLiteral("Tank2|E004010000002222|Cold room 1"),
                                              QStringLiteral("Freezer|E004010000001111|O'Brien's room")}));
    // At the viewer's default size.
    EXPECT_TRUE(test::allColumnsInView(*viewer->tags()));

    const struct
    {
        const Station *station;
        QString uid;
        QDate start;
        QString startTime;
        QDate end;
        QString endTime;
    } cases[] = {
        {b.get(), kUid1, kDay1, QStringLiteral("00:00"), kDay3, QStringLiteral("23:59")},
        {b.get(), kUid1, kDay1.addDays(1), QStringLiteral("10:15"), kDay1.addDays(1), QStringLiteral("10:15")},
        {a.get(), kUid1, kDay1, QStringLiteral("23:30"), kDay3, QStringLiteral("00:29")},
        {a.get(), kUid2, kDay1, QStringLiteral("00:30"), kDay1, QStringLiteral("23:59")},
        {a.get(), kUid2, kDay3, QStringLiteral("00:00"), kDay3, QStringLiteral("23:59")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            (c.station->name + ' ' + c.uid + ' ' + c.start.toString(Qt::ISODate) + ' ' + c.startTime).toStdString());
        viewer->view(c.uid, c.station->name, c.start, c.startTime, c.end, c.endTime);
        const QStringList expected =
            c.station->rowsOf(c.uid, c.start.toString(Qt::ISODate) + ' ' + c.startTime + QStringLiteral(":00"),
                              c.end.toString(Qt::ISODate) + ' ' + c.endTime + QStringLiteral(":59"));
        EXPECT_EQ(viewer->window.rows().totalRows(), expected.size());
        EXPECT_EQ(viewer->table().join(u'\n'), expected.join(u'\n'));
        EXPECT_TRUE(viewer->status().isEmpty()) << qPrintable(viewer->status());
    }
}

// Station B's own viewer is the reference: over the same rows the central
// source shows the same table in every order, the same charts, and writes
// the same CSV file and report.
TEST_F(DataLogViewerCentralTest, SortChartsExportAndReportMatchTheStationsOwnLog)
{
    // Station B's freezer reads below 0: its readings count, and are drawn,
    // with sub-zero temperatures on.
    a->context.monitor.subZero = b->context.monitor.subZero = true;
    const auto viewer = centralViewer();
    Viewer local(b->context);
    const auto both = [&](auto &&step) {
        step(*viewer);
        step(local);
    };
    // Three days of one reading a minute: the charts show minute buckets.
    viewer->view(kUid1, kStationB, kDay1, "00:00", kDay3, "23:59");
    local.view(kUid1, QString(), kDay1, "00:00", kDay3, "23:59");
    ASSERT_EQ(viewer->window.rows().totalRows(), 3 * 1440);
    ASSERT_EQ(local.window.rows().totalRows(), 3 * 1440);
    EXPECT_EQ(viewer->window.chartDetail(), ChartDetail::Minutes);
    EXPECT_EQ(local.window.chartDetail(), ChartDetail::Minutes);
    // The titles give the extremes.
    for (const char *chart : {"Chart1", "Chart2"})
        EXPECT_EQ(viewer->title(chart), local.title(chart));
    // Each minute's lowest and highest point are the same, whether the
    // summaries or the server's buckets gave them.
    EXPECT_EQ(minuteExtremes(viewer->window.rows().view()->chart()),
              minuteExtremes(local.window.rows().view()->chart()));
    for (const char *chart : {"Chart1", "Chart2"}) {
        const auto [centralLow, centralHigh] = valueRange(viewer->points(chart));
        const auto [localLow, localHigh] = valueRange(local.points(chart));
        EXPECT_EQ(centralLow, localLow);
        EXPECT_EQ(centralHigh, localHigh);
    }

    // Zoomed out so far that the server makes hour buckets: each gives the
    // first, lowest, highest and last reading of its hour.
    RangeChart hours;
    LocalClock clock;
    for (size_t i = 0; i < b->readings.size(); i += 60) {
        QuantitySummary t, h;
        for (size_t j = i; j < i + 60; ++j) {
            const double tj = LogRange::readingValue(b->readings[j].no1.toUtf8());
            const double hj = LogRange::readingValue(b->readings[j].no2.toUtf8());
            t = j == i ? QuantitySummary{tj, tj, tj, tj}
                       : QuantitySummary{std::min(t.minimum, tj), std::max(t.maximum, tj), t.first, tj};
            h = j == i ? QuantitySummary{hj, hj, hj, hj}
                       : QuantitySummary{std::min(h.minimum, hj), std::max(h.maximum, hj), h.first, hj};
        }
        hours.addBucket(clock, b->readings[i].date.toUtf8(), b->readings[i].time.left(2).toUtf8(), SummaryLevel::Hour,
                        t, h);
    }
    const double dayMs = 86400000, start = double(kDay1.startOfDay().toMSecsSinceEpoch());
    const RangeChart zoomedOut =
        const_cast<RangeRows *>(viewer->window.rows().view())->chartBetween(start, start + 3 * dayMs - 1, 10);
    EXPECT_EQ(zoomedOut.detail, ChartDetail::Hours);
    EXPECT_EQ(zoomedOut.when, hours.when);
    EXPECT_EQ(zoomedOut.temperatures, hours.temperatures);
    EXPECT_EQ(zoomedOut.humidities, hours.humidities);

    for (int column : {2, 0, 1, 3, 2}) {
        SCOPED_TRACE(column);
        both([&](Viewer &v) { v.window.sortByColumn(column); });
        EXPECT_EQ(viewer->window.rows().sortedDescending(), local.window.rows().sortedDescending());
        EXPECT_EQ(viewer->table().join(u'\n'), local.table().join(u'\n'));
    }

    const QString folder = test::freshFolder(QStringLiteral("out")) + u'/';
    ASSERT_TRUE(viewer->window.exportCsv(folder + QStringLiteral("central.csv")));
    ASSERT_TRUE(local.window.exportCsv(folder + QStringLiteral("local.csv")));
    QFile centralCsv(folder + QStringLiteral("central.csv")), localCsv(folder + QStringLiteral("local.csv"));
    ASSERT_TRUE(centralCsv.open(QIODevice::ReadOnly) && localCsv.open(QIODevice::ReadOnly));
    const QByteArray written = centralCsv.readAll();
    EXPECT_EQ(written.count('\n'), 3 * 1440 + 1);
    EXPECT_EQ(written, localCsv.readAll());

    // Both printed alike: where the rows came from is all their imprints
    // tell apart.
    RangeReport centralReport, localReport;
    ASSERT_TRUE(viewer->window.gatherReport(centralReport));
    ASSERT_TRUE(local.window.gatherReport(localReport));
    EXPECT_EQ(centralReport.imprint.dataLog,
              QStringLiteral("central database %1 on 127.0.0.1:%2, no chain").arg(database()).arg(server().port()));
    centralReport.imprint = localReport.imprint;
    ASSERT_TRUE(writeRangeReportPdf(centralReport, folder + QStringLiteral("central.pdf")));
    ASSERT_TRUE(writeRangeReportPdf(localReport, folder + QStringLiteral("local.pdf")));
    const auto text = [&](const QString &name) {
        return test::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), folder + name, "-"});
    };
    const QString report = text(QStringLiteral("central.pdf"));
    EXPECT_TRUE(report.contains(QStringLiteral("Readings: 4320"))) << qPrintable(report);
    EXPECT_TRUE(report.contains(QStringLiteral("Tag: Freezer [E004010000001111]")));
    EXPECT_EQ(report, text(QStringLiteral("local.pdf")));

    // A short range reads every row of it from the server.
    viewer->view(kUid1, kStationB, kDay1.addDays(1), "06:00", kDay1.addDays(1), "09:59");
    local.view(kUid1, QString(), kDay1.addDays(1), "06:00", kDay1.addDays(1), "09:59");
    EXPECT_EQ(viewer->window.chartDetail(), ChartDetail::Rows);
    // The titles give the extremes.
    for (const char *chart : {"Chart1", "Chart2"})
        EXPECT_EQ(viewer->title(chart), local.title(chart));
    // Zoomed in to a quarter of an hour: every row of it, read by the server.
    const double from = double(QDateTime(kDay1.addDays(1), QTime(7, 0)).toMSecsSinceEpoch());
    for (auto *v : {viewer.get(), &local}) {
        RangeChart chart = const_cast<RangeRows *>(v->window.rows().view())->chartBetween(from, from + 899999, 800);
        EXPECT_EQ(chart.detail, ChartDetail::Rows);
        EXPECT_EQ(chart.when.size(), size_t(15));
        EXPECT_EQ(chart.when.front(), from);
    }
    EXPECT_EQ(viewer->points("Chart1").size(), size_t(240));
    EXPECT_TRUE(samePoints(viewer->points("Chart1"), local.points("Chart1")));
    EXPECT_TRUE(samePoints(viewer->points("Chart2"), local.points("Chart2")));
}

// Each event as "station|number|event|time" for a readable comparison.
QStringList eventLines(const AlarmLogPage &page)
{
    QStringList lines;
    for (const AlarmEvent &e : page.events())
        lines << e.station + u'|' + QString::number(e.number) + u'|' + alarmKindText(e.kind) + u'|'
                     + e.time.toString(QStringLiteral("MM-dd hh:mm"));
    return lines;
}

QStringList exported(AlarmLogPage &page, const QString &path)
{
    EXPECT_TRUE(page.exportTo(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
}

TEST_F(DataLogViewerCentralTest, AlarmsPageListsEveryStationsEventsNewestFirstAndExportsThem)
{
    const auto viewer = centralViewer();
    auto *pages = viewer->child<QTabWidget>("pcMain");
    AlarmLogPage &page = viewer->window.alarms();
    EXPECT_TRUE(pages->isTabEnabled(pages->indexOf(&page)));
    auto *grid = page.findChild<QTableWidget *>("grdAlarms");
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isColumnHidden(12));

    page.setAllTags(true);
    viewer->view(kUid1, kStationB, kDay1, "00:00", kDay1, "23:59");
    pages->setCurrentWidget(&page);
    EXPECT_TRUE(test::allColumnsInView(*grid));
    // Events of one moment: station by station, each station's newest first.
    EXPECT_EQ(eventLines(page),
              (QStringList{"Cold room 1|4|raised|03-05 12:00", "Cold room 1|3|cleared|03-05 11:00",
                           "O'Brien's room|2|acknowledged|03-05 10:30", "Cold room 1|2|link lost|03-05 10:00",
                           "Cold room 1|1|raised|03-05 10:00", "O'Brien's room|1|raised|03-05 10:00"}));
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(0, 3)->text(), "Tank \"2\", east");
    EXPECT_EQ(grid->item(2, 12)->text(), kStationB);
    EXPECT_EQ(grid->item(2, 11)->text(), "door shut, \"late\"") << "the comment is forwarded";

    // One tag of one station: the same UID at the other station stays out.
    page.setAllTags(false);
    viewer->view(kUid1, kStationB, kDay1, "00:00", kDay3, "23:59");
    EXPECT_EQ(eventLines(page),
              (QStringList{"O'Brien's room|3|command failed|03-07 08:00", "O'Brien's room|2|acknowledged|03-05 10:30",
                           "O'Brien's room|1|raised|03-05 10:00"}));

    // The export is the station's own, each line with its station.
    Viewer local(b->context);
    local.view(kUid1, QString(), kDay1, "00:00", kDay3, "23:59");
    EXPECT_TRUE(local.window.alarms().findChild<QTableWidget *>("grdAlarms")->isColumnHidden(12));
    const QString folder = test::freshFolder(QStringLiteral("alarms")) + u'/';
    const QStringList localLines = exported(local.window.alarms(), folder + QStringLiteral("local.csv"));
    ASSERT_EQ(localLines.size(), 5); // the header, three events and the end of the last line
    QStringList expected{localLines[0] + QStringLiteral(",Station")};
    for (qsizetype i = 1; i < 4; ++i)
        expected << localLines[i] + u',' + kStationB;
    expected << QString();
    EXPECT_EQ(exported(page, folder + QStringLiteral("central.csv")), expected);
    EXPECT_TRUE(localLines[1].endsWith(QStringLiteral(",anna,\"exit status 1, \"\"no mail\"\"\",")))
        << qPrintable(localLines[1]);

    // A table that cannot be read: nothing listed, and the status bar says why.
    ASSERT_FALSE(psql(QStringLiteral("DROP TABLE alarmevent")).isNull());
    viewer->window.view();
    EXPECT_TRUE(page.events().isEmpty());
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(
        viewer->status().startsWith(QStringLiteral("Could not read the alarm events from the central database:")))
        << qPrintable(viewer->status());
}

// A view whose rows another session holds locked: the window's events flow
// while it waits, a busy sign shows and the inputs keep still; Cancel ends
// it, and without Cancel the statement's time limit does.
TEST_F(DataLogViewerCentralTest, AViewThatWaitsKeepsTheWindowAliveAndEnds)
{
    QString failure;
    const std::unique_ptr<PgConnection> holder = PgConnection::open(central, &failure);
    ASSERT_NE(holder, nullptr) << qPrintable(failure);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "bounded");
        Viewer viewer(a->context);
        viewer.window.setCentralLimits({3, 2, 2000});
        viewer.child<QComboBox>("cbSource")->setCurrentIndex(DataLogViewer::CentralSource);
        ASSERT_EQ(viewer.window.source(), DataLogViewer::CentralSource) << qPrintable(viewer.status());
        ASSERT_TRUE(holder->exec("BEGIN") && holder->exec("LOCK TABLE rfidiodata IN ACCESS EXCLUSIVE MODE"))
            << qPrintable(holder->lastError());
        auto *wait = viewer.child<QWidget>("pnlCentralWait");
        int ticks = 0;
        bool busySignShown = false, inputsStill = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            busySignShown = busySignShown || wait->isVisible();
            inputsStill = inputsStill || !viewer.child<QWidget>("pnlRange")->isEnabled();
            if (cancel && ticks == 5)
                viewer.child<QPushButton>("btnCancelWait")->click();
        });
        timer.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        viewer.view(kUid1, kStationA, kDay1, "00:00", kDay1, "23:59");
        timer.stop();
        holder->rollback();
        EXPECT_GE(ticks, 5) << "the window's events flowed while it waited";
        EXPECT_TRUE(busySignShown);
        EXPECT_TRUE(inputsStill);
        EXPECT_FALSE(wait->isVisible());
        EXPECT_TRUE(viewer.child<QWidget>("pnlRange")->isEnabled());
        EXPECT_EQ(viewer.window.rows().totalRows(), 0);
        EXPECT_TRUE(viewer.status().startsWith(
            cancel ? QStringLiteral("Could not read the central database: cancelled")
                   : QStringLiteral("Could not read the central database: no answer within 2 s")))
            << qPrintable(viewer.status());
        EXPECT_LT(elapsed.elapsed(), cancel ? 1500 : 4000);

        // The same connection serves the next view.
        viewer.view(kUid1, kStationA, kDay1, "00:00", kDay1, "23:59");
        EXPECT_EQ(viewer.window.rows().totalRows(), 720);
    }
}

// Rows past the first page come from the server's cursor while the table is
// scrolled: a server that stops answering then leaves the table drawing
// blank rows and the window's events flowing, and the rows come once it
// answers again.
TEST_F(DataLogViewerCentralTest, RowsReadWhileScrollingNeverHoldTheWindow)
{
    QString failure;
    const std::unique_ptr<PgConnection> holder = PgConnection::open(central, &failure);
    ASSERT_NE(holder, nullptr) << qPrintable(failure);
    Viewer viewer(a->context);
    viewer.window.setCentralLimits({3, 10, 10000});
    viewer.child<QComboBox>("cbSource")->setCurrentIndex(DataLogViewer::CentralSource);
    viewer.view(kUid1, kStationA, kDay1, "00:00", kDay1, "23:59");
    const RangeTableModel &model = viewer.window.rows();
    ASSERT_EQ(model.totalRows(), 720);

    // The viewer's own server process stops answering.
    const std::optional<QList<QStringList>> others = holder->query(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'"));
    ASSERT_TRUE(others && others->size() == 1) << qPrintable(holder->lastError());
    const pid_t backend = others->front().front().toInt();
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);

    QElapsedTimer clock;
    clock.start();
    const QModelIndex farRow = model.index(600, LogRange::IOTime);
    EXPECT_EQ(model.data(farRow).toString(), QString()) << "drawn blank, not waited for";
    EXPECT_LT(clock.elapsed(), 200);
    auto *wait = viewer.child<QWidget>("pnlCentralWait");
    int ticks = 0;
    bool busySignShown = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        busySignShown = busySignShown || wait->isVisible();
        if (++ticks == 25)
            ::kill(backend, SIGCONT);
    });
    timer.start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.data(farRow).toString().isEmpty(); }, 8000));
    timer.stop();
    ::kill(backend, SIGCONT);
    EXPECT_GE(ticks, 25) << "the window's events flowed while the page was read";
    EXPECT_TRUE(busySignShown);
    EXPECT_EQ(viewer.table().size(), 720);
}

TEST_F(DataLogViewerCentralTest, UnreachableServerSaysSoAndThisStationsLogStillWorks)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    AppContext context = a->context;
    context.central.port = port;

    Viewer viewer(context);
    auto *sources = viewer.child<QComboBox>("cbSource");
    sources->setCurrentIndex(DataLogViewer::CentralSource);
    EXPECT_EQ(viewer.window.source(), DataLogViewer::LocalSource);
    EXPECT_TRUE(viewer.status().startsWith(
        QStringLiteral("The central database cannot be read: The host 127.0.0.1:%1 cannot be reached").arg(port)))
        << qPrintable(viewer.status());
    EXPECT_TRUE(viewer.tags()->isColumnHidden(3));
    EXPECT_EQ(viewer.tagList(),
              (QStringList{QStringLiteral("Tank1|E004010000001111|"), QStringLiteral("Tank2|E004010000002222|")}));
    viewer.view(kUid2, QString(), kDay1, "00:00", kDay1, "23:59");
    EXPECT_EQ(viewer.window.rows().totalRows(), 60);

    // Without a central host there is nothing else to choose.
    context.central.host.clear();
    Viewer alone(context);
    EXPECT_EQ(alone.child<QComboBox>("cbSource")->count(), 1);
}

} // namespace
} // namespace plova
