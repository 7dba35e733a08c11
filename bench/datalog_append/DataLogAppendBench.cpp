// DataLog::Append of 100,000 rows against raw sqlite3 inserts of the same rows
// into the same schema with the same settings, and with the chain's links
// against without them, measured in the same run. The
// figure that matters is the last line: appends per second as a share of the
// raw rate, from the medians of all runs. The machine is shared and the runs
// wait on the disk, so run it repeated and interleaved:
//   bench_datalog_append --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include "MedianReporter.h"
#include "datalog/DataLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Rows per run for every benchmark, and the item count each one reports.
constexpr int kRows = 100000;

struct TextRow
{
    std::string name, uid, date, time, no1, no2;
    int kind;
};

const std::vector<plova::LogRecord> &records()
{
    // Built once: eight tags in turn, eight rows to a second, so the 100,000 rows span 12,500 s
    // and all fall on the same day. For i = 9: tag 1, second 1, time 00:00:01, No1 15.09, kind 1;
    // No2 is 0 whenever i is a multiple of 3.
    static const std::vector<plova::LogRecord> rows = [] {
        std::vector<plova::LogRecord> out;
        out.reserve(kRows);
        const QDate day(2024, 3, 5);
        for (int i = 0; i < kRows; ++i) {
            const int second = i / 8;
            out.push_back({QStringLiteral("Tag %1").arg(i % 8),
                           QStringLiteral("00000000000000%1").arg(i % 8, 2, 10, QLatin1Char('0')),
                           day.addDays(second / 86400),
                           QTime(0, 0).addSecs(second % 86400).toString(QStringLiteral("hh:mm:ss")),
                           15 + (i % 1000) / 100.0, (i % 3) ? 40 + (i % 200) / 10.0 : 0, 1 + i % 3});
        }
        return out;
    }();
    return rows;
}

const std::vector<TextRow> &textRows()
{
    // The same rows as the text the raw inserts bind. Numbers go through DataLog::numberText, so
    // both ways store the same text and neither pays for the conversion inside its timing.
    static const std::vector<TextRow> rows = [] {
        std::vector<TextRow> out;
        out.reserve(kRows);
        for (const plova::LogRecord &r : records())
            out.push_back({r.name.toStdString(), r.uid.toStdString(), r.date.toString(Qt::ISODate).toStdString(),
                           r.time.toStdString(), plova::DataLog::numberText(r.temperature).toStdString(),
                           plova::DataLog::numberText(r.humidity).toStdString(), r.kind});
        return out;
    }();
    return rows;
}

// A fresh, empty data log per run, made by the program's own CreateIfMissing.
QString freshLog(QTemporaryDir &dir)
{
    const QString path = dir.path() + QStringLiteral("/ORMX530.db");
    // Both ways start from the schema that DataLog's own CreateIfMissing makes.
    plova::DataLog(path).createIfMissing();
    return path;
}

void appendAll(benchmark::State &state, plova::DataLog::Chaining chaining)
{
    const auto &rows = records();
    for (auto _ : state) {
        // Making the folder and the empty log is not timed; opening, every append and the close
        // are.
        state.PauseTiming();
        QTemporaryDir dir;
        plova::DataLog log(freshLog(dir), plova::DataLog::kMaxWaiting, chaining);
        state.ResumeTiming();
        if (!log.openAppend() || !log.isAppendOpen()) {
            state.SkipWithError("OpenAppend failed");
            break;
        }
        for (const plova::LogRecord &row : rows)
            log.append(row);
        // The close is inside the timing, so whatever it still has to write counts toward the
        // append rate.
        log.closeAppend();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void dataLogAppend(benchmark::State &state) { appendAll(state, plova::DataLog::Chaining::Linked); }
// The same appends without the chain's links, for what the chain costs.
void dataLogAppendUnlinked(benchmark::State &state) { appendAll(state, plova::DataLog::Chaining::Unlinked); }

void rawSqliteInsert(benchmark::State &state)
{
    const auto &rows = textRows();
    for (auto _ : state) {
        // As in appendAll, only the folder and the empty log are made with the timing paused.
        state.PauseTiming();
        QTemporaryDir dir;
        const QByteArray path = freshLog(dir).toUtf8();
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        sqlite3_stmt *insert = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(db,
                            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                            " PRAGMA journal_size_limit=4194304;",
                            nullptr, nullptr, nullptr)
                   != SQLITE_OK
            || sqlite3_prepare_v2(db,
                                  "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2,"
                                  " No3, No4, IOStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                  -1, &insert, nullptr)
                   != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            break;
        }
        for (const TextRow &row : rows) {
            // SQLITE_STATIC is enough here: the strings live in textRows' static vector, which
            // outlives the statement.
            sqlite3_bind_text(insert, 1, row.name.data(), int(row.name.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, row.uid.data(), int(row.uid.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.date.data(), int(row.date.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, row.time.data(), int(row.time.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, row.no1.data(), int(row.no1.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, row.no2.data(), int(row.no2.size()), SQLITE_STATIC);
            // No3 and No4 are bound as empty text.
            sqlite3_bind_text(insert, 7, "", 0, SQLITE_STATIC);
            sqlite3_bind_text(insert, 8, "", 0, SQLITE_STATIC);
            sqlite3_bind_int(insert, 9, row.kind);
            sqlite3_step(insert);
            // The reset is needed before the same statement can be bound and stepped again for the
            // next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One full 100,000-row run per repetition; the repetitions on the command line give the medians
// that main compares.
BENCHMARK(rawSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(dataLogAppend)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(dataLogAppendUnlinked)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds both static row sets before any benchmark runs, so their one-time cost is not counted
    // in whichever benchmark would touch them first.
    records();
    textRows();
    benchmark::Initialize(&argc, argv);
    plova::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians are times, so raw / ours is DataLog's rate as a share of the raw rate: a raw
    // median of 2,000 ms against 2,400 ms gives 0.83.
    const double raw = reporter.median("rawSqliteInsert");
    const double ours = reporter.median("dataLogAppend");
    if (raw > 0 && ours > 0)
        std::printf("DataLog::Append rate / raw sqlite3 rate (medians): %.2f (goal >= 0.80)\n", raw / ours);
    const double unlinked = reporter.median("dataLogAppendUnlinked");
    // This ratio is of times, not rates: 2,400 ms with the chain against 2,200 ms without gives
    // 1.09.
    if (unlinked > 0 && ours > 0)
        std::printf("DataLog::Append time with the chain / without (medians): %.2f (goal <= 1.10)\n", ours / unlinked);
    benchmark::Shutdown();
    return 0;
}
