// The viewer's View over a tag with a million rows, from the click until the
// table shows its first rows and both charts are drawn, against the sqlite3
// shell running the same statement with the same parameters to /dev/null,
// measured in the same run. The last line gives the ratio of the medians:
//   bench_datalog_view --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "AppContext.h"
#include "DataLog.h"
#include "DataLogViewer.h"
#include "LogQueries.h"
#include "MedianReporter.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kTagRows = 1000000;
constexpr int kOtherTags = 3;
constexpr int kOtherRows = 100000;
const QString kUid = QStringLiteral("E00401000000AAAA");
const QDate kFirstDay(2024, 1, 1);

// One reading every 3 s of the viewed tag, the other tags in between.
bool fillLog(const QString &path)
{
    plova::DataLog(path).createIfMissing();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *insert = nullptr;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                       " VALUES (?, ?, ?, ?, ?, ?, '', '', ?)",
                       -1, &insert, nullptr);
    const auto add = [&](const std::string &name, const std::string &uid, qint64 second, double t, double h) {
        const std::string date = kFirstDay.addDays(second / 86400).toString(Qt::ISODate).toStdString();
        const std::string time =
            QTime(0, 0).addSecs(int(second % 86400)).toString(QStringLiteral("hh:mm:ss")).toStdString();
        const std::string no1 = plova::DataLog::numberText(t).toStdString();
        const std::string no2 = plova::DataLog::numberText(h).toStdString();
        sqlite3_bind_text(insert, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, uid.data(), int(uid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, date.data(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, time.data(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, no1.data(), int(no1.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, no2.data(), int(no2.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, 2);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    const std::string uid = kUid.toStdString();
    for (qint64 i = 0; i < kTagRows; ++i) {
        add("Cold room", uid, i * 3, 4 + (i % 700) / 100.0 - 3, 40 + (i % 300) / 10.0);
        if (i % (kTagRows / kOtherRows) == 0)
            for (int t = 0; t < kOtherTags; ++t)
                add("Other " + std::to_string(t), "E0040100000000B" + std::to_string(t), i * 3 + 1, 20 + t, 50);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct BenchLog
{
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/ORMX530.db");
    bool ok = fillLog(path);
};

BenchLog &benchLog()
{
    static BenchLog log;
    return log;
}

plova::RangeRequest wholeRange()
{
    return {kUid, kFirstDay, kFirstDay.addDays(kTagRows * 3 / 86400 + 1), QStringLiteral("00:00"),
            QStringLiteral("23:59")};
}

void queryRange(benchmark::State &state)
{
    for (auto _ : state) {
        const plova::LogRange range = plova::queryRange(benchLog().path, wholeRange());
        if (range.size() != kTagRows)
            state.SkipWithError("wrong row count");
    }
}

// The sqlite3 shell's script that runs the range statement with the values
// of the whole range bound to its parameters, then `tail`.
QByteArray shellScript(const QString &tail)
{
    const plova::RangeRequest r = wholeRange();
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
    return (script + tail + QStringLiteral(";\n")).toUtf8();
}

// Runs the shell on the bench log; its output goes to `output` (a file name).
bool runShell(const QByteArray &script, const QString &output)
{
    QProcess shell;
    shell.setStandardOutputFile(output);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), benchLog().path});
    shell.write(script);
    shell.closeWriteChannel();
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// The sqlite3 shell running the same statement with the same parameters,
// its rows written to /dev/null.
void sqliteShell(benchmark::State &state)
{
    const QByteArray script = shellScript(plova::rangeStatement());
    for (auto _ : state)
        if (!runShell(script, QProcess::nullDevice()))
            state.SkipWithError("sqlite3 failed");
}

// The viewer shown, its range set to the whole log and the tag chosen, as
// the operator would leave it before pressing View.
plova::DataLogViewer &viewer()
{
    static plova::AppContext context = [] {
        plova::AppContext c;
        const QString folder = QFileInfo(benchLog().path).path() + QLatin1Char('/');
        c.paths = {folder, folder + QStringLiteral("ORMX530.ini"), benchLog().path,
                   folder + QStringLiteral("Plova.csv")};
        QFile(c.paths.settingsFile).open(QIODevice::WriteOnly);
        return c;
    }();
    static plova::DataLogViewer *window = [] {
        auto *w = new plova::DataLogViewer(context);
        w->show();
        const plova::RangeRequest r = wholeRange();
        w->findChild<QDateEdit *>(QStringLiteral("dtStart"))->setDate(r.startDate);
        w->findChild<QDateEdit *>(QStringLiteral("dtEnd"))->setDate(r.endDate);
        auto *tags = w->findChild<QTableWidget *>(QStringLiteral("grdUID"));
        for (int row = 0; row < tags->rowCount(); ++row)
            if (tags->item(row, 2)->text() == kUid)
                tags->setCurrentCell(row, 1);
        return w;
    }();
    return *window;
}

void viewerView(benchmark::State &state)
{
    plova::DataLogViewer &window = viewer();
    auto *table = window.findChild<QTableView *>(QStringLiteral("dgdOData"));
    const QList<QChartView *> charts = window.findChildren<QChartView *>();
    for (auto _ : state) {
        window.view();
        // Drawn as the screen would draw them, the hidden chart pages too.
        benchmark::DoNotOptimize(table->grab());
        for (QChartView *chart : charts)
            benchmark::DoNotOptimize(chart->grab());
        if (table->model()->rowCount() != kTagRows || charts.size() != 2)
            state.SkipWithError("the viewer does not show the range");
    }
}

BENCHMARK(sqliteShell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(viewerView)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(queryRange)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!benchLog().ok)
        return 1;
    // The baseline must read the same rows, or its time means nothing.
    QTemporaryDir scratch;
    const QString countFile = scratch.path() + QStringLiteral("/count");
    QFile count(countFile);
    if (!runShell(shellScript(QStringLiteral("SELECT count(*) FROM (") + plova::rangeStatement() + QLatin1Char(')')),
                  countFile)
        || !count.open(QIODevice::ReadOnly) || count.readAll().trimmed().toInt() != kTagRows) {
        std::fprintf(stderr, "the sqlite3 shell does not see the %d rows of the range\n", kTagRows);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    plova::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double shell = reporter.median("SqliteShell");
    const double view = reporter.median("ViewerView");
    if (shell > 0 && view > 0)
        std::printf("View time / sqlite3 shell time (medians): %.2f (goal <= 3)\n", view / shell);
    delete &viewer();
    benchmark::Shutdown();
    return 0;
}
