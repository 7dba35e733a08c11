// The forwarder's rate against psql's \copy of the same rows into an equal
// table, both on a PostgreSQL server of the benchmark's own and measured in
// the same run; and how far the central table trails a data log that grows
// at the monitoring loop's fastest pace. The last lines give the figures:
//   bench_central --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "MedianReporter.h"
#include "central/CentralBatch.h"
#include "central/CentralForwarder.h"
#include "central/CentralSchema.h"
#include "central/LocalOutbox.h"
#include "central/PgConnection.h"
#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using plova::CentralForwarder;
using plova::ForwarderState;
using plova::LocalOutbox;
using plova::test::PgServer;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kTags = 100;
constexpr int kRows = 200'000;
// Each tag every 30 s: the rows span some 17 hours across the end of a month.
constexpr int kSecondsBetweenReadings = 30;
// The monitoring loop's shortest pass is a 1 ms pause and an exchange of at
// least ReaderLink::kMinPacingDelay (5 ms): a reading every 5 ms is a little
// faster than any loop logs.
constexpr int kWriterPaceMs = 5;
constexpr int kLagRunMs = 20'000;
constexpr int kSampleEveryMs = 20;
constexpr auto kForwardLimit = std::chrono::minutes(5);
const QString kStation = QStringLiteral("Cold room 01");

// The server, the station's data log and the same rows as a COPY file, made
// once for every run.
struct Setup
{
    PgServer server;
    QTemporaryDir folder;     // the station's data folder
    QTemporaryDir copyFolder; // readable by the server's user, who runs psql
    QString logPath;
    QString copyPath;
    QSet<QDate> days;
    int databases = 0;
};

Setup *g_setup = nullptr;

// The central table's size after the first forwarder run, in bytes a reading.
struct CentralSize
{
    double total = 0, table = 0, primaryKey = 0, uidTimeIndex = 0;
};
std::optional<CentralSize> g_size;

// Every lag sample of every run, in milliseconds.
std::vector<double> g_lagMs;

plova::LogRecord reading(int index, const QDateTime &when)
{
    const int tag = index % kTags;
    return {QStringLiteral("Tank %1").arg(tag + 1, 3, 10, QLatin1Char('0')),
            QStringLiteral("E0040150%1").arg(tag, 8, 16, QLatin1Char('0')).toUpper(),
            when.date(),
            when.time().toString(QStringLiteral("hh:mm:ss")),
            2.0 + (index * 37 % 600) / 100.0,
            40.0 + (index * 13 % 300) / 10.0,
            1};
}

bool fillLog(Setup &setup, QString *error)
{
    setup.logPath = setup.folder.path() + QStringLiteral("/ORMX530.db");
    plova::DataLog log(setup.logPath);
    log.createIfMissing();
    if (!log.openAppend(error))
        return false;
    const QDateTime first(QDate(2026, 11, 30), QTime(12, 0));
    for (int i = 0; i < kRows; ++i) {
        const int tag = i % kTags;
        log.append(
            reading(i, first.addSecs(qint64(i / kTags) * kSecondsBetweenReadings + tag % kSecondsBetweenReadings)));
    }
    log.closeAppend();
    if (log.backlog().dropped > 0) {
        *error = QStringLiteral("%1 readings were not logged").arg(log.backlog().dropped);
        return false;
    }
    return true;
}

// The rows as the forwarder sends them, in COPY's text format, in a file the
// server's user may read.
bool exportCopyFile(Setup &setup, QString *error)
{
    LocalOutbox outbox(setup.logPath);
    if (!outbox.open(error))
        return false;
    const std::optional<QList<QByteArrayList>> rows = outbox.after(LocalOutbox::Table::Readings, 0, kRows);
    outbox.close();
    if (!rows || rows->size() != kRows) {
        *error = QStringLiteral("the data log does not give its rows back: %1").arg(outbox.lastError());
        return false;
    }
    for (const QByteArrayList &row : *rows)
        setup.days.insert(plova::CentralSchema::partitionDay(QString::fromUtf8(row[3])));
    const plova::CentralBatch batch(LocalOutbox::Table::Readings, kStation, outbox.logId(), *rows);
    setup.copyPath = setup.copyFolder.path() + QStringLiteral("/rfidiodata.copy");
    QFile file(setup.copyPath);
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (!file.open(QIODevice::WriteOnly) || file.write(batch.copyText()) != batch.copyText().size()
        || !file.setPermissions(readable)
        || !QFile::setPermissions(setup.copyFolder.path(),
                                  readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)) {
        *error = QStringLiteral("%1: %2").arg(setup.copyPath, file.errorString());
        return false;
    }
    return true;
}

bool prepare(Setup &setup, QString *error)
{
    if (!setup.server.setUp()) {
        *error = setup.server.error();
        return false;
    }
    qputenv("PGPASSWORD", PgServer::kPassword);
    return fillLog(setup, error) && exportCopyFile(setup, error);
}

plova::CentralSettings centralSettings(const QString &database)
{
    plova::CentralSettings settings;
    settings.station = kStation;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = g_setup->server.port();
    settings.database = database;
    settings.user = QString::fromLatin1(PgServer::kUser);
    settings.sslMode = QStringLiteral("disable");
    return settings;
}

// A new, empty central database; empty when it cannot be made.
QString freshDatabase()
{
    const QString name = QStringLiteral("bench_%1").arg(++g_setup->databases);
    return g_setup->server.psql(QStringLiteral("CREATE DATABASE ") + name, QStringLiteral("postgres")).isNull()
               ? QString()
               : name;
}

void dropDatabase(const QString &name)
{
    g_setup->server.psql(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name), QStringLiteral("postgres"));
}

// Forgets what was forwarded: the next forwarder starts from the first row,
// under a new identity of the data log.
bool resetPosition(const QString &logPath)
{
    const plova::SqliteDb connection(logPath, plova::SqliteDb::Mode::ReadWrite);
    return connection.exec(QStringLiteral("DROP TABLE IF EXISTS CentralForward"));
}

// Empty when the central table holds exactly the given number of readings.
QString centralProblem(const QString &database, int rows)
{
    const QString count = g_setup->server.psql(QStringLiteral("SELECT count(*) FROM rfidiodata"), database);
    return count == QString::number(rows)
               ? QString()
               : QStringLiteral("the central table holds %1 readings, not %2").arg(count).arg(rows);
}

std::optional<CentralSize> measureSize(const QString &database)
{
    PgServer &server = g_setup->server;
    if (server.psql(QStringLiteral("VACUUM rfidiodata"), database).isNull())
        return std::nullopt;
    // A partitioned table or index has no storage of its own: its partitions have.
    const QStringList sizes =
        server
            .psql(QStringLiteral(
                      "SELECT (SELECT sum(pg_total_relation_size(relid)) FROM pg_partition_tree('rfidiodata')),"
                      " (SELECT sum(pg_table_size(relid)) FROM pg_partition_tree('rfidiodata')),"
                      " (SELECT sum(pg_relation_size(relid)) FROM pg_partition_tree('rfidiodata_pkey')),"
                      " (SELECT sum(pg_relation_size(relid)) FROM pg_partition_tree('rfidiodata_uid_time'))"),
                  database)
            .split(u'|');
    if (sizes.size() != 4)
        return std::nullopt;
    return CentralSize{sizes[0].toDouble() / kRows, sizes[1].toDouble() / kRows, sizes[2].toDouble() / kRows,
                       sizes[3].toDouble() / kRows};
}

// The forwarder's states as they come on its thread: the first moment it was
// up to date, and the last state for a failure.
class StateWatch
{
public:
    CentralForwarder::StateSink sink()
    {
        return [this](const ForwarderState &state) {
            std::lock_guard guard(m_mutex);
            m_last = state;
            if (state.kind == ForwarderState::Kind::UpToDate && !m_upToDate)
                m_upToDate = Clock::now();
            m_changed.notify_all();
        };
    }

    std::optional<Clock::time_point> upToDate()
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait_for(guard, kForwardLimit, [this] { return m_upToDate.has_value(); });
        return m_upToDate;
    }

    std::string lastText()
    {
        std::lock_guard guard(m_mutex);
        return "the forwarder is not up to date: " + plova::forwarderStateText(m_last).toStdString();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    ForwarderState m_last;
    std::optional<Clock::time_point> m_upToDate;
};

// Readings handed to the data log at a steady pace on a thread of their own,
// as the monitoring loop hands them, with the moment each was handed over.
class PacedWriter
{
public:
    PacedWriter(QString logPath, int count)
        : m_logPath(std::move(logPath)),
          m_handedAt(size_t(count))
    {
        // A QThread: the data log's connection keeps timers.
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
    ~PacedWriter() { wait(); }

    void wait() { m_thread->wait(); }
    int handed() const { return m_handed.load(std::memory_order_acquire); }
    // Only for an index below handed().
    Clock::time_point handedAt(int index) const { return m_handedAt[size_t(index)]; }
    // Why not every reading was logged; read after wait().
    const QString &failure() const { return m_failure; }

private:
    void run()
    {
        plova::DataLog log(m_logPath);
        if (!log.openAppend(&m_failure))
            return;
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < m_handedAt.size(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kWriterPaceMs) * i);
            m_handedAt[i] = Clock::now();
            m_handed.store(int(i + 1), std::memory_order_release);
            log.append(reading(int(i), QDateTime::currentDateTime()));
        }
        log.closeAppend();
        if (log.backlog().dropped > 0)
            m_failure = QStringLiteral("%1 readings were not logged").arg(log.backlog().dropped);
    }

    QString m_logPath;
    std::vector<Clock::time_point> m_handedAt;
    std::atomic<int> m_handed{0};
    QString m_failure;
    std::unique_ptr<QThread> m_thread;
};

void forwarderRate(benchmark::State &state)
{
    for (auto _ : state) {
        const QString database = freshDatabase();
        if (database.isEmpty() || !resetPosition(g_setup->logPath)) {
            state.SkipWithError("no fresh central database or forwarding position");
            break;
        }
        StateWatch watch;
        CentralForwarder forwarder(g_setup->folder.path(), g_setup->logPath, centralSettings(database), watch.sink());
        const Clock::time_point start = Clock::now();
        forwarder.start();
        const std::optional<Clock::time_point> done = watch.upToDate();
        forwarder.stop();
        if (!done) {
            state.SkipWithError(watch.lastText().c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*done - start).count());
        const QString problem = centralProblem(database, kRows);
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            break;
        }
        if (!g_size)
            g_size = measureSize(database);
        dropDatabase(database);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The central tables as the forwarder makes them, with the rows' months.
QString makeEqualTable(const QString &database)
{
    QString failure;
    const std::unique_ptr<plova::PgConnection> connection =
        plova::PgConnection::open(centralSettings(database), &failure);
    if (!connection)
        return failure;
    plova::CentralSchema schema(*connection);
    failure = schema.ensure();
    if (failure.isEmpty() && !schema.ensureMonths(QStringLiteral("rfidiodata"), g_setup->days))
        failure = connection->lastError();
    return failure;
}

void psqlCopy(benchmark::State &state)
{
    const QString copy = QStringLiteral("\\copy rfidiodata (%1) FROM '%2'")
                             .arg(plova::CentralBatch::columns(LocalOutbox::Table::Readings), g_setup->copyPath);
    for (auto _ : state) {
        const QString database = freshDatabase();
        QString problem = database.isEmpty() ? QStringLiteral("no fresh central database") : makeEqualTable(database);
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            break;
        }
        const Clock::time_point start = Clock::now();
        const bool copied = !g_setup->server.psql(copy, database).isNull();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        problem = copied ? centralProblem(database, kRows) : g_setup->server.error();
        if (!problem.isEmpty()) {
            state.SkipWithError(qPrintable(problem));
            break;
        }
        dropDatabase(database);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Samples, every 20 ms, the age of the oldest reading handed to the data log
// that the central table does not hold yet (0 when it holds them all).
std::optional<QString> sampleLag(plova::PgConnection &probe, const PacedWriter &writer, int count,
                                 std::vector<double> &lagMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLagRunMs) + kForwardLimit;
    int present = 0;
    while (present < count) {
        if (Clock::now() > deadline)
            return QStringLiteral("the central table holds %1 of %2 readings at the deadline").arg(present).arg(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleEveryMs));
        // Rows arrive in order, a batch a transaction, and row numbers start at 1.
        const auto rows = probe.query(QStringLiteral("SELECT coalesce(max(datano), 0) FROM rfidiodata"));
        if (!rows)
            return probe.lastError();
        const Clock::time_point now = Clock::now();
        present = rows->value(0).value(0).toInt();
        lagMs.push_back(present < writer.handed() ? Milliseconds(now - writer.handedAt(present)).count() : 0.0);
    }
    return std::nullopt;
}

void forwardingLag(benchmark::State &state)
{
    constexpr int count = kLagRunMs / kWriterPaceMs;
    std::vector<double> lagMs;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString logPath = folder.path() + QStringLiteral("/ORMX530.db");
        plova::DataLog(logPath).createIfMissing();
        const QString database = freshDatabase();
        StateWatch watch;
        CentralForwarder forwarder(folder.path(), logPath, centralSettings(database), watch.sink());
        forwarder.start();
        QString failure;
        std::unique_ptr<plova::PgConnection> probe =
            watch.upToDate() ? plova::PgConnection::open(centralSettings(database), &failure) : nullptr;
        if (!probe) {
            state.SkipWithError(failure.isEmpty() ? watch.lastText().c_str() : qPrintable(failure));
            break;
        }
        PacedWriter writer(logPath, count);
        const std::optional<QString> problem = sampleLag(*probe, writer, count, lagMs);
        writer.wait();
        forwarder.stop();
        probe.reset();
        failure = problem ? *problem : writer.failure();
        if (failure.isEmpty())
            failure = centralProblem(database, count);
        dropDatabase(database);
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            break;
        }
    }
    if (!lagMs.empty()) {
        state.counters["lag_max_ms"] = *std::max_element(lagMs.begin(), lagMs.end());
        state.counters["lag_median_ms"] = median(lagMs);
        g_lagMs.insert(g_lagMs.end(), lagMs.begin(), lagMs.end());
    }
}

BENCHMARK(psqlCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(forwarderRate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(forwardingLag)->Unit(benchmark::kMillisecond)->Iterations(1);

void printFigures(plova::bench::MedianReporter &reporter)
{
    const double psqlMs = reporter.median("psqlCopy");
    const double forwarderMs = reporter.median("forwarderRate");
    if (psqlMs > 0 && forwarderMs > 0) {
        std::printf("%d readings: forwarder %.0f rows/s, psql \\copy %.0f rows/s (medians)\n", kRows,
                    kRows / forwarderMs * 1000, kRows / psqlMs * 1000);
        std::printf("forwarder rate / psql \\copy rate: %.2f (goal >= 0.50)\n", psqlMs / forwarderMs);
    }
    if (g_size)
        std::printf("central rfidiodata after VACUUM: %.0f bytes a reading (pg_total_relation_size over its"
                    " partitions; table %.0f, primary key %.0f, (rfiduid, iodate, iotime) %.0f)\n",
                    g_size->total, g_size->table, g_size->primaryKey, g_size->uidTimeIndex);
    if (!g_lagMs.empty())
        std::printf("lag behind a reading every %d ms: max %.3f s, median %.3f s over %zu samples (goal max <= 2 s)\n",
                    kWriterPaceMs, *std::max_element(g_lagMs.begin(), g_lagMs.end()) / 1000, median(g_lagMs) / 1000,
                    g_lagMs.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    QString error;
    if (!prepare(setup, &error)) {
        std::fprintf(stderr, "bench_central: %s\n", qPrintable(error));
        return 1;
    }
    plova::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printFigures(reporter);
    benchmark::Shutdown();
    g_setup = nullptr;
    return 0;
}
