// plova-web in headless Chromium against a central database filled by two
// stations, each plova-monitor with a simulated reader forwarding its data
// log: the browser checks are browser_check.py's, run here once the
// stations' rows, alarms and heartbeats are in.
#include "WebProcess.h"
#include "platform/AppPaths.h"
#include "settings/IniFile.h"
#include "settings/TagLimitStore.h"
#include "settings/TagLimits.h"
#include "support/MonitorProcess.h"
#include "support/PgSuite.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::MonitorProcess;
using test::PgServer;
using test::ReaderSimProcess;
using test::WebProcess;

const QString kViewer = QStringLiteral("supervisor");
// The password is given to CREATE ROLE and to the browser checks, and is then searched for in
// plova-web's output, where it must not appear.
const QString kViewerPassword = QStringLiteral("viewer-secret");
// A tag name that is HTML markup: station a's tag carries it, and the browser checks receive it as
// PLOVA_WEB_XSS_NAME.
const QString kMarkupName = QStringLiteral("<img src=x onerror=alert(1)>");

// One simulated station: the name and single tag its settings give, the limits stored for that tag
// when ownLimits is not empty, and the home folder, reader simulator and monitor that startStation
// fills in.
struct Station
{
    Station(QString stationName, QString nameOfTag, QString tagUid, QString limits)
        : name(std::move(stationName)),
          tagName(std::move(nameOfTag)),
          uid(std::move(tagUid)),
          ownLimits(std::move(limits))
    {
    }

    // A non-empty ownLimits must be text that TagLimits::parse accepts, since startStation stores
    // its parsed value.
    QString name, tagName, uid, ownLimits;
    QString home;
    ReaderSimProcess sim;
    MonitorProcess service;
};

// What the browser checks need: Chromium, its WebDriver and Selenium.
QString missingBrowserPart()
{
    // Returns the first thing missing, in the order chromium, chromedriver, selenium; an empty
    // string means all are present.
    for (const QString &program : {QStringLiteral("chromium"), QStringLiteral("chromedriver")})
        if (QStandardPaths::findExecutable(program).isEmpty())
            return program;
    // QProcess::execute also returns non-zero when python3 cannot be started or crashes, so that
    // case is reported as python3-selenium too.
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import selenium")})
        != 0)
        return QStringLiteral("python3-selenium");
    return QString();
}

class WebSiteTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        // Both skips come before PgSuite::SetUp, so the suite's setup is never run for a test that
        // will not run.
        if (!ReaderSimProcess::available() || !MonitorProcess::available() || !WebProcess::available())
            GTEST_SKIP() << "PLOVA_READER_SIM, PLOVA_MONITOR or PLOVA_WEB is not set";
        if (const QString missing = missingBrowserPart(); !missing.isEmpty())
            GTEST_SKIP() << "no browser to test the site with: " << qPrintable(missing)
                         << " is not installed (scripts/setup-deps installs it)";
        PgSuite::SetUp();
    }

    void startStation(Station &station)
    {
        // Each station gets its own fresh home, so the two monitors share no settings file or data
        // folder.
        station.home = test::freshFolder(QStringLiteral("home"));
        const AppPaths paths = AppPaths::under(station.home + QStringLiteral("/Documents"));
        QDir().mkpath(paths.dataFolder);
        // Port 0 lets the simulator pick a free port, which is read back through tcpPort() below;
        // the simulator must therefore be running before the settings are written.
        ASSERT_TRUE(station.sim.start({"--seed", "5", "--tcp", "127.0.0.1:0", "--tag",
                                       QStringLiteral("uid=%1 name=Probe kind=2 t=4 h=60").arg(station.uid)}))
            << qPrintable(station.sim.errorOutput());
        const IniFile settings(paths.settingsFile);
        // Reader NAME001 points at that port, and the Tag entry ties the station's tag name and
        // uid to NAME001.
        settings.writeString("MX530", "NAME001", QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(station.sim.tcpPort()));
        settings.writeString("Tag", "0001", QStringLiteral("NAME001,%1,%2").arg(station.tagName, station.uid));
        if (!station.ownLimits.isEmpty()) {
            ASSERT_TRUE(TagLimitStore(settings).set(station.uid, *TagLimits::parse(station.ownLimits)));
        }
        // The station name tells the two stations' rows apart in the central tables; chartOf and
        // the wait in fillCentral select by it.
        settings.writeString("Central", "Station", station.name);
        settings.writeString("Central", "Host", "127.0.0.1");
        settings.writeString("Central", "Port", QString::number(server().port()));
        settings.writeString("Central", "Database", database());
        settings.writeString("Central", "User", PgServer::kUser);
        settings.writeString("Central", "SslMode", "disable");
        // The monitor is started last, once the settings file is complete, and only for reader
        // NAME001.
        ASSERT_TRUE(station.service.start(station.home, {"--reader", "NAME001"}));
    }

    // The stations forward until their rows, the alarm and both heartbeats
    // are in; then they stop, so that every page sees the same rows.
    void fillCentral(Station &a, Station &b)
    {
        // Both stations run before either is waited for, so their forwarding overlaps.
        startStation(a);
        startStation(b);
        for (Station *station : {&a, &b})
            ASSERT_TRUE(station->service.waitForLine("central: up to date", 30000))
                << qPrintable(station->service.lines().join(u'\n') + station->service.errorOutput());
        // Both stations being up to date is not enough: this polls for up to a minute until
        // rfidiodata holds two distinct stations, centralstation holds two rows and alarmevent
        // holds a raised alarm.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return psql("SELECT count(*) FROM alarmevent WHERE kind = 'raised'").toInt() > 0
                       && psql("SELECT count(DISTINCT station) FROM rfidiodata").toInt() == 2
                       && psql("SELECT count(*) FROM centralstation").toInt() == 2;
            },
            60000));
        for (Station *station : {&a, &b}) {
            EXPECT_TRUE(station->sim.stop());
            EXPECT_TRUE(station->service.stop(15000));
        }
    }

    // A role that may read the central tables and nothing more.
    void addViewer()
    {
        // GRANT ... ON ALL TABLES affects only tables that exist when it runs; the test calls this
        // after fillCentral.
        ASSERT_FALSE(psql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2';"
                                         " GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1")
                              .arg(kViewer, kViewerPassword))
                         .isNull())
            << qPrintable(server().error());
    }

    // The chart the browser opens, from the minute of the station's first
    // reading to the minute after its last, and its rows as the central
    // table holds them, a line each: date, time, temperature and humidity,
    // tab-separated.
    QString chartOf(const Station &station, const QString &rowsFile)
    {
        const QString where =
            QStringLiteral(" FROM rfidiodata WHERE station = '%1' AND rfiduid = '%2'").arg(station.name, station.uid);
        const QString rows =
            psql(QStringLiteral("SELECT string_agg(concat_ws(E'\\t', iodate, iotime, no1, no2), E'\\n')") + where);
        test::writeBytes(rowsFile, rows.toUtf8());
        // Readings are ordered as text. With the format parsed below, a last reading at 10:20:07
        // gives 10:21 as the chart's end.
        const QStringList ends =
            psql(QStringLiteral("SELECT min(iodate || ' ' || iotime) || E'\\n' || max(iodate || ' ' || iotime)")
                 + where)
                .split(u'\n');
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        const QString minute = QStringLiteral("yyyy-MM-ddTHH:mm");
        return QStringList{station.name, station.uid, QDateTime::fromString(ends.value(0), format).toString(minute),
                           QDateTime::fromString(ends.value(1), format).addSecs(60).toString(minute)}
            .join(u'\t');
    }

    // browser_check.py's output; its exit status in *status.
    QString runBrowserChecks(const QString &url, const Station &chartStation, int *status)
    {
        QProcess checker;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString rowsFile = test::freshFolder(QStringLiteral("rows")) + QStringLiteral("/rows.tsv");
        environment.insert(QStringLiteral("PLOVA_WEB_CHART"), chartOf(chartStation, rowsFile));
        environment.insert(QStringLiteral("PLOVA_WEB_ROWS"), rowsFile);
        environment.insert(QStringLiteral("PLOVA_WEB_URL"), url);
        environment.insert(QStringLiteral("PLOVA_WEB_USER"), kViewer);
        environment.insert(QStringLiteral("PLOVA_WEB_PASSWORD"), kViewerPassword);
        environment.insert(QStringLiteral("PLOVA_WEB_XSS_NAME"), kMarkupName);
        checker.setProcessEnvironment(environment);
        checker.setProcessChannelMode(QProcess::MergedChannels);
        // The script path comes from PLOVA_WEB_BROWSER_CHECK, and the script gets no arguments;
        // everything it needs is in the environment set above.
        checker.start(qEnvironmentVariable("PLOVA_WEB_BROWSER_CHECK"), QStringList());
        const bool finished = checker.waitForFinished(240000);
        *status = finished && checker.exitStatus() == QProcess::NormalExit ? checker.exitCode() : -1;
        return QString::fromUtf8(checker.readAll());
    }
};

TEST_F(WebSiteTest, ABrowserSeesEveryStationItsAlarmsAndNamesOnlyAsText)
{
    Station a{QStringLiteral("Room A"), kMarkupName, QStringLiteral("E004017000000001"), QStringLiteral("-30,2,,,0")};
    Station b{QStringLiteral("Room B"), QStringLiteral("Probe"), QStringLiteral("E004017000000002"),
              QStringLiteral("0,30,20,80,0")};
    fillCentral(a, b);
    addViewer();
    WebProcess web;
    const std::optional<quint16> port = web.start(server().port(), database());
    ASSERT_TRUE(port) << qPrintable(web.errorOutput());
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(*port);

    int status = -1;
    const QString output = runBrowserChecks(url, a, &status);
    // plova-web is stopped before its output is collected, so the log holds what it wrote up to
    // its exit.
    EXPECT_TRUE(web.stop());
    const QString log = web.lines().join(u'\n') + web.errorOutput();
    EXPECT_EQ(status, 0) << qPrintable(output) << qPrintable(log);
    // The password never reaches the log.
    EXPECT_TRUE(log.contains(QStringLiteral("login: ") + kViewer)) << qPrintable(log);
    EXPECT_FALSE(log.contains(kViewerPassword));
}

} // namespace
} // namespace plova
