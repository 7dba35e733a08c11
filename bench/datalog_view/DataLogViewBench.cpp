// The viewer's View over a year of one tag (15,000,000 rows, one every 2.1 s,
// beside three other tags), from the click until the table shows its first
// rows and both charts are drawn with their extremes, against a View of a
// 10,000-row range and against the sqlite3 shell counting the year's rows,
// measured in the same run. The generated log (with its summaries) is kept
// in the build folder between runs. The last lines give the ratios of the
// medians and how much the program's memory grew while it showed the year,
// and how a zoom of the year's charts to a week compares with the short View:
//   bench_datalog_view --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// The range report of the year (its figures from every row, saved as PDF)
// is measured against the same count:
//   bench_datalog_view --benchmark_filter='sqliteShellCount|reportYear'
#include "MedianReporter.h"
#include "datalog/DataLog.h"
#include "datalog/LogQueries.h"
#include "datalog/LogSummary.h"
#include "datalog/RangeTableModel.h"
#include "settings/AppContext.h"
#include "ui/ChartSpan.h"
#include "ui/DataLogViewer.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr qint64 kTagRows = 15000000;
constexpr qint64 kYearSeconds = 365 * 86400;
constexpr int kOtherTags = 3;
constexpr qint64 kOtherRows = 100000;
const QString kUid = QStringLiteral("E00401000000AAAA");
const QDate kFirstDay(2023, 1, 1);
const QString kCachedLog = QStringLiteral(PLOVA_BENCH_CACHE_DIR "/year-15M-v1.db");

// The viewed tag's readings at second i * 2.1024 of the year (a text like
// the program writes), the other tags now and then in between, all in one
// transaction through prepared statements.
bool generateLog(const QString &path)
{
    plova::DataLog(path).createIfMissing();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                       " VALUES (?, ?, ?, ?, ?, ?, '', '', 2)",
                       -1, &insert, nullptr);
    std::string date;
    qint64 dateDay = -1;
    const auto add = [&](const std::string &name, const std::string &uid, qint64 second, double t, double h) {
        if (second / 86400 != dateDay) {
            dateDay = second / 86400;
            date = kFirstDay.addDays(dateDay).toString(Qt::ISODate).toStdString();
        }
        char time[16], no1[32], no2[32];
        const int s = int(second % 86400);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        std::snprintf(no1, sizeof no1, "%.15g", t);
        std::snprintf(no2, sizeof no2, "%.15g", h);
        sqlite3_bind_text(insert, 1, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, uid.data(), int(uid.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, date.data(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, time, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, no1, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, no2, -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    const std::string uid = kUid.toStdString(), name = "Cold room";
    const std::string others[kOtherTags] = {"E0040100000000B0", "E0040100000000B1", "E0040100000000B2"};
    for (qint64 i = 0; i < kTagRows; ++i) {
        const qint64 second = i * kYearSeconds / kTagRows;
        add(name, uid, second, -20 + double(i % 4001) / 100.0 + (i == kTagRows / 3 ? 50 : 0), 30 + (i % 600) / 10.0);
        if (i % (kTagRows / kOtherRows) == 0)
            for (int t = 0; t < kOtherTags; ++t)
                add("Other " + std::to_string(t), others[t], second, 20 + t, 50);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The cached log, generated and summarized on the first run.
bool prepareLog()
{
    if (QFileInfo(kCachedLog).isFile() && plova::LogSummary::check(kCachedLog) == plova::LogSummary::Status::Fresh)
        return true;
    const QString building = kCachedLog + QStringLiteral(".new");
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(building + QLatin1String(suffix));
    std::fprintf(stderr, "generating %lld rows into %s (once)...\n", kTagRows, qPrintable(kCachedLog));
    if (!generateLog(building) || !plova::LogSummary::update(building))
        return false;
    QFile::remove(kCachedLog);
    return QFile::rename(building, kCachedLog);
}

plova::RangeRequest yearRange()
{
    return {kUid, kFirstDay, kFirstDay.addDays(364), QStringLiteral("00:00"), QStringLiteral("23:59")};
}

// About 10,000 rows: the first 5 h 50 min of a day in the middle of the year.
plova::RangeRequest shortRange()
{
    const QDate day = kFirstDay.addDays(180);
    return {kUid, day, day, QStringLiteral("00:00"), QStringLiteral("05:50")};
}

// The sqlite3 shell's script that counts the rows of `range`.
QByteArray countScript(const plova::RangeRequest &r)
{
    QString script = QStringLiteral(".parameter init\n");
    const auto set = [&](const char *name, const QString &value) {
        script += QStringLiteral(".parameter set %1 \"'%2'\"\n").arg(QLatin1String(name), value);
    };
    set(":uid", r.uid);
    for (const char *name : {":dateFrom", ":date11", ":date12"})
        set(name, r.startDate.toString(Qt::ISODate));
    for (const char *name : {":dateTo", ":date21", ":date22"})
        set(name, r.endDate.toString(Qt::ISODate));
    set(":timeFrom", r.startTime + QStringLiteral(":00"));
    set(":timeTo", r.endTime + QStringLiteral(":59"));
    return (script + QStringLiteral("SELECT count(*) FROM RFIDIOData WHERE ") + plova::rangeCondition()
            + QStringLiteral(";\n"))
        .toUtf8();
}

// Runs the shell on the log and gives what it printed.
QByteArray runShell(const QByteArray &script)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), kCachedLog});
    shell.write(script);
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return {};
    return shell.readAllStandardOutput().trimmed();
}

void sqliteShellCount(benchmark::State &state)
{
    const QByteArray script = countScript(yearRange());
    for (auto _ : state)
        if (runShell(script).toLongLong() != kTagRows)
            state.SkipWithError("sqlite3 failed");
}

struct Viewer
{
    QTemporaryDir folder;
    plova::AppContext context;
    plova::DataLogViewer *window = nullptr;

    Viewer()
    {
        const QString dir = folder.path() + QLatin1Char('/');
        context.paths = {dir, dir + QStringLiteral("ORMX530.ini"), kCachedLog, dir + QStringLiteral("Plova.csv")};
        QFile(context.paths.settingsFile).open(QIODevice::WriteOnly);
        window = new plova::DataLogViewer(context);
        window->show();
        auto *tags = window->findChild<QTableWidget *>(QStringLiteral("grdUID"));
        for (int row = 0; row < tags->rowCount(); ++row)
            if (tags->item(row, 2)->text() == kUid)
                tags->setCurrentCell(row, 1);
    }
    ~Viewer() { delete window; }

    // Sets the range as the operator would before pressing View.
    void setRange(const plova::RangeRequest &r)
    {
        window->findChild<QDateEdit *>(QStringLiteral("dtStart"))->setDate(r.startDate);
        window->findChild<QDateEdit *>(QStringLiteral("dtEnd"))->setDate(r.endDate);
        window->findChild<QLineEdit *>(QStringLiteral("edTimeStart"))->setText(r.startTime);
        window->findChild<QLineEdit *>(QStringLiteral("edTimeEnd"))->setText(r.endTime);
    }
};

Viewer &viewer()
{
    static Viewer v;
    return v;
}

qint64 procStatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key)));
    return -1;
}

qint64 g_tenThousandRows = 0;
double g_peakGrowthMb = 0;

// One View, drawn as the screen would draw it, the hidden chart pages too.
qint64 viewAndDraw(Viewer &v)
{
    auto *table = v.window->findChild<QTableView *>(QStringLiteral("dgdOData"));
    v.window->view();
    benchmark::DoNotOptimize(table->grab());
    for (QChartView *chart : v.window->findChildren<QChartView *>())
        benchmark::DoNotOptimize(chart->grab());
    return v.window->rows().totalRows();
}

void viewYear(benchmark::State &state)
{
    Viewer &v = viewer();
    v.setRange(yearRange());
    for (auto _ : state) {
        // The peak resident size from here on (Linux: 5 resets VmHWM).
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        const qint64 before = procStatusKb("VmRSS:");
        state.ResumeTiming();
        if (viewAndDraw(v) != kTagRows)
            state.SkipWithError("the viewer does not show the year");
        state.PauseTiming();
        g_peakGrowthMb = std::max(g_peakGrowthMb, double(procStatusKb("VmHWM:") - before) / 1024);
        state.ResumeTiming();
    }
}

// Zooming the year's charts to a week, as a drag over the chart does: the
// week is read again from the summaries and both charts are drawn.
void zoomYearToWeek(benchmark::State &state)
{
    Viewer &v = viewer();
    v.setRange(yearRange());
    v.window->view();
    auto *span = v.window->findChild<plova::ChartSpan *>();
    const double weekStart = double(QDateTime(kFirstDay.addDays(200), QTime(0, 0)).toMSecsSinceEpoch());
    for (auto _ : state) {
        span->zoomTo(weekStart, weekStart + 7 * 86400000.0);
        for (QChartView *chart : v.window->findChildren<QChartView *>())
            benchmark::DoNotOptimize(chart->grab());
        state.PauseTiming();
        span->showWhole();
        state.ResumeTiming();
    }
}

void viewTenThousand(benchmark::State &state)
{
    Viewer &v = viewer();
    v.setRange(shortRange());
    for (auto _ : state)
        g_tenThousandRows = viewAndDraw(v);
}

double g_reportPeakGrowthMb = 0;

void reportYear(benchmark::State &state)
{
    Viewer &v = viewer();
    v.setRange(yearRange());
    v.window->view();
    const QString pdf = v.folder.path() + QStringLiteral("/report.pdf");
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        const qint64 before = procStatusKb("VmRSS:");
        state.ResumeTiming();
        if (!v.window->saveReportPdf(pdf))
            state.SkipWithError("no report");
        state.PauseTiming();
        g_reportPeakGrowthMb = std::max(g_reportPeakGrowthMb, double(procStatusKb("VmHWM:") - before) / 1024);
        state.ResumeTiming();
    }
}

BENCHMARK(sqliteShellCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(viewYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(viewTenThousand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(zoomYearToWeek)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(reportYear)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!prepareLog()) {
        std::fprintf(stderr, "cannot build the year log\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    plova::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double shell = reporter.median("sqliteShellCount");
    const double year = reporter.median("viewYear");
    const double shortView = reporter.median("viewTenThousand");
    const double zoom = reporter.median("zoomYearToWeek");
    if (shell > 0 && year > 0 && shortView > 0) {
        std::printf("View of the year (%lld rows): %.0f ms (goal <= 300)\n", kTagRows, year);
        std::printf("View of the year / View of %lld rows (medians): %.2f (goal <= 2)\n", g_tenThousandRows,
                    year / shortView);
        std::printf("View of the year / sqlite3 shell count(*) (medians): %.2f (goal < 1)\n", year / shell);
        std::printf("Peak memory growth during a View of the year: %.1f MB (goal <= 50)\n", g_peakGrowthMb);
        if (zoom > 0)
            std::printf("Zoom of the year's charts to a week / View of %lld rows (medians): %.2f\n", g_tenThousandRows,
                        zoom / shortView);
    }
    const double report = reporter.median("reportYear");
    if (shell > 0 && report > 0) {
        std::printf("Report of the year: %.0f ms, %.1f times the sqlite3 shell's count(*) (medians)\n", report,
                    report / shell);
        std::printf("Peak memory growth during the report of the year: %.1f MB\n", g_reportPeakGrowthMb);
    }
    delete viewer().window;
    viewer().window = nullptr;
    benchmark::Shutdown();
    return 0;
}
