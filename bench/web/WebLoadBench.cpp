// plova-web under load: 50 dashboards refreshing at once, each logged in with
// a session of its own, against a central database holding 100 stations'
// rows, while two stations forward a reading every 20 ms each. Prints the
// dashboard's time at the 50th and 95th percentile and the forwarders' lag
// meanwhile, beside the time of one dashboard alone:
//   build/bench/web/bench_web
#include "central/CentralForwarder.h"
#include "central/CentralSchema.h"
#include "central/PgConnection.h"
#include "datalog/DataLog.h"
#include "support/LineProcess.h"
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using plova::test::PgServer;
using Clock = std::chrono::steady_clock;

// fillCentral generates 100 × 5 × 1440 = 720,000 readings, which the summary line prints.
constexpr int kStations = 100;
constexpr int kTagsPerStation = 5;
// Each tag every minute for a day.
constexpr int kReadingsPerTag = 24 * 60;
// Each dashboard has its own network manager and cookie, so there are 50 separate sessions.
constexpr int kDashboards = 50;
// Gives 20 samples for the dashboard alone and, when none fail, 50 × 20 = 1000 when they all
// refresh together.
constexpr int kRefreshes = 20;
constexpr int kForwardingStations = 2;
// At this pace each forwarding station hands over 50 readings a second.
constexpr int kWriterPaceMs = 20;
// Each tick adds one lag sample per forwarding station, so about 2 samples every 50 ms.
constexpr int kLagSampleMs = 50;
// fillCentral creates the viewer as a login role with SELECT on every public table, and each
// dashboard logs into plova-web as that role.
const QString kDatabase = QStringLiteral("plova");
const QString kViewer = QStringLiteral("supervisor");
const QString kViewerPassword = QStringLiteral("viewer-secret");

// Connects as the PgServer user over unencrypted TCP to localhost. The station is empty for setup
// and for the lag probe, while each forwarder passes its own name so that the rows it forwards
// carry it.
plova::CentralSettings superuserSettings(const PgServer &server, const QString &station = {})
{
    plova::CentralSettings settings;
    settings.station = station;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.database = kDatabase;
    settings.user = QString::fromLatin1(PgServer::kUser);
    settings.sslMode = QStringLiteral("disable");
    return settings;
}

// The central tables with 100 stations' day of readings, their tags, their
// last contact, and the journal's limits and an alarm at every tenth tag.
bool fillCentral(PgServer &server, QString *error)
{
    QString failure;
    const auto connection = plova::PgConnection::open(superuserSettings(server), &failure);
    if (!connection) {
        *error = failure;
        return false;
    }
    // ensure() returns an empty string on success and the problem's text otherwise.
    plova::CentralSchema schema(*connection);
    if (const QString problem = schema.ensure(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const QDate today = QDate::currentDate();
    // Both today's and yesterday's dates are passed because the generated readings run from one
    // day before now up to now.
    if (!schema.ensureMonths(QStringLiteral("rfidiodata"), {today, today.addDays(-1)})
        || !schema.ensureMonths(QStringLiteral("alarmevent"), {today, today.addDays(-1)})) {
        *error = connection->lastError();
        return false;
    }
    // The three generate_series are cross-joined, station s 1..100, tag t 1..5, minute r 0..1439.
    // datano = r*5 + t numbers each station's rows 1..7200; for example r = 2, t = 3 gives 13. One
    // "limits in force" event is written per tag (500), dated a day back, and a "raised" event
    // only where the uid ends in 1 and the station name ends in 0, which is tag 1 of stations 010,
    // 020 … 100, so 10 events. The chained arg() calls fill %1, %2 and %3 in turn, then the
    // two-string arg() fills %4 and %5.
    const QString sql =
        QStringLiteral("INSERT INTO rfidiodata (station, logid, datano, rfidname, rfiduid, iodate, iotime, no1, no2, "
                       "iostatus, ioday,"
                       " iotimestamp, no1value, no2value)"
                       " SELECT 'Station ' || lpad(s::text, 3, '0'), 'log', r * %2 + t, 'Tank ' || t,"
                       "  'E00401' || lpad(s::text, 4, '0') || lpad(t::text, 6, '0'), to_char(w, 'YYYY-MM-DD'),"
                       "  to_char(w, 'HH24:MI:SS'), (4 + (r % 7) / 10.0)::text, (55 + r % 9)::text, 1, w::date, w,"
                       "  4 + (r % 7) / 10.0, 55 + r % 9"
                       " FROM generate_series(1, %1) s, generate_series(1, %2) t, generate_series(0, %3 - 1) r,"
                       "  LATERAL (SELECT now() - interval '1 day' + r * interval '1 minute' AS w) x;"
                       "INSERT INTO centraltag (station, rfiduid, rfidname, lastday)"
                       " SELECT DISTINCT station, rfiduid, rfidname, max(ioday) FROM rfidiodata GROUP BY station, "
                       "rfiduid, rfidname;"
                       "INSERT INTO centralstation SELECT DISTINCT station, now(), 0 FROM rfidiodata;"
                       "INSERT INTO alarmevent (station, logid, eventno, eventtime, eventms, rfiduid, rfidname, kind, "
                       "quantity, bound,"
                       " operator, detail, eventday)"
                       " SELECT station, 'log', row_number() OVER (), now()::text, (extract(epoch FROM now()) * "
                       "1000)::bigint - 86400000,"
                       "  rfiduid, rfidname, 'limits in force', 'none', 'none', 'bench', '0,8,30,80,0', current_date"
                       " FROM centraltag;"
                       "INSERT INTO alarmevent (station, logid, eventno, eventtime, eventms, rfiduid, rfidname, kind, "
                       "quantity, bound,"
                       " value, limitvalue, operator, eventday)"
                       " SELECT station, 'log', 100000 + row_number() OVER (), now()::text, (extract(epoch FROM now()) "
                       "* 1000)::bigint,"
                       "  rfiduid, rfidname, 'raised', 'temperature', 'high', 9, 8, 'bench', current_date"
                       " FROM centraltag WHERE right(rfiduid, 1) = '1' AND right(station, 1) = '0';"
                       "ANALYZE;"
                       "CREATE ROLE %4 LOGIN PASSWORD '%5'; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %4;")
            .arg(kStations)
            .arg(kTagsPerStation)
            .arg(kReadingsPerTag)
            .arg(kViewer, kViewerPassword);
    // A null result from psql means the statement failed, and the server keeps the reason.
    if (server.psql(sql, kDatabase).isNull()) {
        *error = server.error();
        return false;
    }
    return true;
}

// A station logging a reading every 20 ms into its own data log, forwarded
// by a CentralForwarder, with the moment each reading was handed over.
class ForwardingStation
{
public:
    // The members are initialized in declaration order, so m_folder exists before m_logPath reads
    // its path. m_handedAt is sized up front so that the writer thread fills slots without any
    // reallocation while the sampler reads them.
    ForwardingStation(const PgServer &server, int number, int readings)
        : m_name(QStringLiteral("Forwarding %1").arg(number)),
          m_logPath(m_folder.path() + QStringLiteral("/ORMX530.db")),
          m_handedAt(size_t(readings))
    {
        // The log exists before the forwarder starts to follow it.
        plova::DataLog(m_logPath).createIfMissing();
        // The forwarder's state reports are ignored.
        m_forwarder = std::make_unique<plova::CentralForwarder>(
            m_folder.path(), m_logPath, superuserSettings(server, m_name), [](const plova::ForwarderState &) {});
        m_forwarder->start();
    }
    // The writer is stopped and joined before the forwarder stops. The loop checks m_stopping
    // after each paced sleep of at most 20 ms, so the join is short.
    ~ForwardingStation()
    {
        m_stopping = true;
        if (m_writer)
            m_writer->wait();
        m_forwarder->stop();
    }

    void startWriting()
    {
        // A QThread: the data log's connection keeps timers.
        m_writer.reset(QThread::create([this] { write(); }));
        m_writer->start();
    }
    const QString &name() const { return m_name; }
    // The acquire pairs with the release in write(), so every handedAt slot below handed() is
    // already visible to the caller's thread.
    int handed() const { return m_handed.load(std::memory_order_acquire); }
    Clock::time_point handedAt(int index) const { return m_handedAt[size_t(index)]; }

private:
    // The log is opened on the writer thread itself. Reading i is due at start + 20 ms × i, an
    // absolute schedule, so a late append does not push back the ones that follow; reading 50 is
    // due at 1 s.
    void write()
    {
        plova::DataLog log(m_logPath);
        QString failure;
        // If the log cannot be opened the writer quits silently, handed() stays 0 and this
        // station's lag samples are all 0.
        if (!log.openAppend(&failure))
            return;
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < m_handedAt.size() && !m_stopping; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(kWriterPaceMs) * i);
            // The hand-over time is taken before the append, so the lag also includes the append
            // itself.
            m_handedAt[i] = Clock::now();
            m_handed.store(int(i + 1), std::memory_order_release);
            const QDateTime now = QDateTime::currentDateTime();
            log.append({QStringLiteral("Probe"), QStringLiteral("E004019900000001"), now.date(),
                        now.time().toString(QStringLiteral("hh:mm:ss")), 4.0, 60.0, 1});
        }
        log.closeAppend();
    }

    QString m_name;
    QTemporaryDir m_folder;
    QString m_logPath;
    std::vector<Clock::time_point> m_handedAt;
    std::atomic<int> m_handed{0};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<plova::CentralForwarder> m_forwarder;
    std::unique_ptr<QThread> m_writer;
};

// The age of the oldest reading handed to each station's data log that the
// central table does not hold yet, every 50 ms, in milliseconds.
class LagSampler
{
public:
    // The sampler keeps a reference, so the stations vector must outlive it, which main ensures by
    // declaring it first. If the probe connection fails, m_probe stays null and no samples are
    // taken, so the percentiles report 0.
    LagSampler(const PgServer &server, const std::vector<std::unique_ptr<ForwardingStation>> &stations)
        : m_stations(stations)
    {
        QString failure;
        m_probe = plova::PgConnection::open(superuserSettings(server), &failure);
        // The timer fires only while the main thread runs its event loop, that is inside qWait and
        // qWaitFor.
        m_timer.setInterval(kLagSampleMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }

    const std::vector<double> &lagMs() const { return m_lagMs; }

private:
    void sample()
    {
        if (!m_probe)
            return;
        for (const auto &station : m_stations) {
            // Rows arrive in order and their numbers start at 1.
            const auto rows =
                m_probe->query(QStringLiteral("SELECT coalesce(max(datano), 0) FROM rfidiodata WHERE station = $1"),
                               {station->name()});
            if (!rows)
                continue;
            // Since datano counts forwarded rows, present is also the 0-based index of the oldest
            // reading not yet in the central table. For example, with handed 10 and present 7 the
            // sample is the age of reading index 7; when everything handed is present the sample
            // is 0.
            const int present = rows->value(0).value(0).toInt();
            m_lagMs.push_back(
                present < station->handed()
                    ? std::chrono::duration<double, std::milli>(Clock::now() - station->handedAt(present)).count()
                    : 0.0);
        }
    }

    const std::vector<std::unique_ptr<ForwardingStation>> &m_stations;
    std::unique_ptr<plova::PgConnection> m_probe;
    QTimer m_timer;
    std::vector<double> m_lagMs;
};

// One browser's session: logs in, then fetches the dashboard's data when told.
class Dashboard
{
public:
    explicit Dashboard(QString base)
        : m_base(std::move(base))
    {
        // Redirects are not followed, so the Set-Cookie read after login comes from the login
        // reply itself.
        m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    bool logIn()
    {
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // The reply is deleted on every return, including after a timeout.
        std::unique_ptr<QNetworkReply> reply(
            m_network.post(request, QStringLiteral("user=%1&password=%2").arg(kViewer, kViewerPassword).toUtf8()));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
            return false;
        // Only the name=value part before the first ';' is kept; with no Set-Cookie header it is
        // empty and the login counts as refused.
        m_cookie = reply->rawHeader("Set-Cookie").split(';').value(0);
        return !m_cookie.isEmpty();
    }

    // Starts a refresh; its time goes to `times` when it answers 200.
    void refresh(std::vector<double> &times, int &pending, int &failed)
    {
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/api/dashboard")));
        request.setRawHeader("Cookie", m_cookie);
        // The timer is shared because the lambda, not this call, reads it when the reply arrives.
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QNetworkReply *reply = m_network.get(request);
        ++pending;
        QObject::connect(reply, &QNetworkReply::finished, [reply, started, &times, &pending, &failed] {
            // A refresh counts only with status 200 and a body that starts like the dashboard's
            // JSON; any other status, network error or body counts as failed and records no time.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
                && reply->readAll().startsWith("{\"silenceSeconds\""))
                times.push_back(double(started->nsecsElapsed()) / 1e6);
            else
                ++failed;
            --pending;
            reply->deleteLater();
        });
    }

private:
    QString m_base;
    QNetworkAccessManager m_network;
    QByteArray m_cookie;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Every dashboard refreshes at the same moment, `rounds` times, each round
// once all have answered; false when a round is not answered in time.
bool refreshTogether(std::vector<std::unique_ptr<Dashboard>> &dashboards, int rounds, std::vector<double> &times,
                     int &failed)
{
    for (int round = 0; round < rounds; ++round) {
        int pending = 0;
        for (auto &dashboard : dashboards)
            dashboard->refresh(times, pending, failed);
        // Each round has 120 s to be answered in full before the next round starts.
        if (!QTest::qWaitFor([&] { return pending == 0; }, 120000))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PgServer server;
    QString error;
    if (!server.setUp()) {
        std::fprintf(stderr, "bench_web: %s\n", qPrintable(server.error()));
        return 1;
    }
    // libpq reads PGPASSWORD, and processes started afterwards, plova-web among them, inherit it;
    // the settings file written below holds no password.
    qputenv("PGPASSWORD", PgServer::kPassword);
    if (!fillCentral(server, &error)) {
        std::fprintf(stderr, "bench_web: %s\n", qPrintable(error));
        return 1;
    }

    QTemporaryDir webFolder;
    const QString settingsPath = webFolder.path() + QStringLiteral("/plova-web.ini");
    QFile settings(settingsPath);
    settings.open(QIODevice::WriteOnly);
    // Port=0 leaves plova-web to pick a free port, which is then read from the line it prints.
    settings.write(QStringLiteral("[Web]\nListen=127.0.0.1\nPort=0\n[Central]\nHost=127.0.0.1\nPort=%1\n"
                                  "Database=%2\nSslMode=disable\n")
                       .arg(server.port())
                       .arg(kDatabase)
                       .toUtf8());
    settings.close();
    plova::test::LineProcess web;
    // PLOVA_WEB overrides the program path built into the bench.
    const QString program = qEnvironmentVariable("PLOVA_WEB", QStringLiteral(PLOVA_WEB_PROGRAM));
    const std::optional<QString> port = web.launch(program, {QStringLiteral("--settings"), settingsPath})
                                            ? web.waitForLine(QStringLiteral("listening on port"), 10000)
                                            : std::nullopt;
    if (!port) {
        std::fprintf(stderr, "bench_web: plova-web did not start: %s\n", qPrintable(web.errorOutput()));
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:") + *port;

    // Logins run one at a time, each waiting for its answer, and the first refusal ends the run.
    std::vector<std::unique_ptr<Dashboard>> dashboards;
    for (int i = 0; i < kDashboards; ++i) {
        dashboards.push_back(std::make_unique<Dashboard>(base));
        if (!dashboards.back()->logIn()) {
            std::fprintf(stderr, "bench_web: login %d refused\n", i + 1);
            return 1;
        }
    }

    int failed = 0;
    std::vector<double> alone;
    // The first dashboard is moved into a one-element list for the lone baseline, taken before any
    // forwarder writes, and then moved back so that its session also takes part in the load.
    std::vector<std::unique_ptr<Dashboard>> first;
    first.push_back(std::move(dashboards.front()));
    if (!refreshTogether(first, kRefreshes, alone, failed)) {
        std::fprintf(stderr, "bench_web: a dashboard was not answered in 2 minutes\n");
        return 1;
    }
    dashboards.front() = std::move(first.front());

    std::vector<std::unique_ptr<ForwardingStation>> stations;
    // Enough for ten minutes; the writers stop with the run.
    const int readings = 600000 / kWriterPaceMs;
    for (int i = 0; i < kForwardingStations; ++i)
        stations.push_back(std::make_unique<ForwardingStation>(server, i + 1, readings));
    QTest::qWait(3000); // the forwarders connect and are up to date
    std::vector<double> quietLagMs;
    {
        // This sampler is scoped so that its timer and connection end with the block. The writers
        // start after it exists, so its first samples see nothing handed over and read 0. Over 5 s
        // it gathers about 2 × 100 samples.
        LagSampler quiet(server, stations);
        for (auto &station : stations)
            station->startWriting();
        QTest::qWait(5000);
        quietLagMs = quiet.lagMs();
    }
    // This sampler covers only the 50-dashboard rounds, while the writers keep writing.
    LagSampler sampler(server, stations);
    std::vector<double> together;
    if (!refreshTogether(dashboards, kRefreshes, together, failed)) {
        std::fprintf(stderr, "bench_web: the dashboards were not answered in 2 minutes\n");
        return 1;
    }
    const std::vector<double> lagMs = sampler.lagMs();

    std::printf("central: %d stations, %d tags, %d readings\n", kStations, kStations * kTagsPerStation,
                kStations * kTagsPerStation * kReadingsPerTag);
    std::printf("one dashboard alone: p50 %.0f ms, p95 %.0f ms over %zu refreshes\n", percentile(alone, 0.5),
                percentile(alone, 0.95), alone.size());
    std::printf("%d dashboards refreshing at once: p50 %.0f ms, p95 %.0f ms, max %.0f ms over %zu refreshes"
                " (%d failed)\n",
                kDashboards, percentile(together, 0.5), percentile(together, 0.95), percentile(together, 1.0),
                together.size(), failed);
    std::printf("forwarders' lag (%d stations, a reading every %d ms each): before the load p50 %.3f s, max %.3f s;"
                " during it p50 %.3f s, p95 %.3f s, max %.3f s\n",
                kForwardingStations, kWriterPaceMs, percentile(quietLagMs, 0.5) / 1000,
                percentile(quietLagMs, 1.0) / 1000, percentile(lagMs, 0.5) / 1000, percentile(lagMs, 0.95) / 1000,
                percentile(lagMs, 1.0) / 1000);
    // Destroying the stations joins the writers and stops the forwarders before plova-web is
    // stopped.
    stations.clear();
    web.stop();
    // A failed refresh in either the lone run or the loaded run makes the exit status 1.
    return failed == 0 ? 0 : 1;
}
