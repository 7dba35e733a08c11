// Two stations, each plova-monitor with a simulated reader and a data log of
// its own, forward into one PostgreSQL server of the test's own, which goes
// away for a while: afterwards every row of both data logs is in the central
// table exactly once.
#include "../monitor/LoopTestSupport.h"
#include "platform/AppPaths.h"
#include "settings/IniFile.h"
#include "support/MonitorProcess.h"
#include "support/PgSuite.h"
#include "support/ReaderSimProcess.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSqlQuery>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::MonitorProcess;
using test::PgServer;
using test::ReaderSimProcess;

struct Station
{
    Station(QString stationName, QString tagUid)
        : name(std::move(stationName)),
          uid(std::move(tagUid))
    {
    }

    QString name;
    QString uid;
    QString home;
    AppPaths paths;
    ReaderSimProcess sim;
    MonitorProcess service;

    qint64 localRows() const { return qint64(test::readLog(paths.dataLogFile).size()); }

    // The data log's row numbers in order, as the central table lists them.
    QString localRowNumbers() const
    {
        const QString connection = QStringLiteral("station-") + name;
        QString numbers;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.setDatabaseName(paths.dataLogFile);
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT group_concat(DataNo, ',') FROM (SELECT DataNo FROM RFIDIOData"
                                      " ORDER BY DataNo)"));
            if (query.next())
                numbers = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(connection);
        return numbers;
    }
};

class CentralStationsTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        if (!ReaderSimProcess::available() || !MonitorProcess::available())
            GTEST_SKIP() << "PLOVA_READER_SIM or PLOVA_MONITOR is not set";
        // libpq's own way to the password (PGPASSWORD); the settings file has none.
        PgSuite::SetUp();
    }

    void startStation(Station &station)
    {
        station.home = test::freshFolder(QStringLiteral("home"));
        station.paths = AppPaths::under(station.home + QStringLiteral("/Documents"));
        QDir().mkpath(station.paths.dataFolder);
        ASSERT_TRUE(station.sim.start({"--seed", "5", "--tcp", "127.0.0.1:0", "--tag",
                                       QStringLiteral("uid=%1 name=Probe kind=2 t=4 h=60").arg(station.uid)}))
            << qPrintable(station.sim.errorOutput());
        const IniFile settings(station.paths.settingsFile);
        settings.writeString("MX530", "NAME001", QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(station.sim.tcpPort()));
        settings.writeString("Tag", "0001", QStringLiteral("NAME001,Probe,%1").arg(station.uid));
        settings.writeString("Central", "Station", station.name);
        settings.writeString("Central", "Host", "127.0.0.1");
        settings.writeString("Central", "Port", QString::number(server().port()));
        settings.writeString("Central", "Database", database());
        settings.writeString("Central", "User", PgServer::kUser);
        settings.writeString("Central", "SslMode", "disable");
        ASSERT_TRUE(station.service.start(station.home, {"--reader", "NAME001"}));
    }

    qint64 centralRows(const Station &station)
    {
        return psql(QStringLiteral("SELECT count(*) FROM rfidiodata WHERE station = '%1'").arg(station.name))
            .toLongLong();
    }

    // Waits, with a bound, until the condition holds.
    static bool waitFor(const std::function<bool()> &condition, int ms = 60000)
    {
        const QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }
};

TEST_F(CentralStationsTest, TwoStationsForwardEveryRowOnceAcrossAServerOutage)
{
    Station a{QStringLiteral("Room A"), QStringLiteral("E004017000000001")};
    Station b{QStringLiteral("Room B"), QStringLiteral("E004017000000002")};
    startStation(a);
    startStation(b);
    for (Station *station : {&a, &b})
        ASSERT_TRUE(station->service.waitForLine("central: up to date", 30000))
            << qPrintable(station->service.lines().join(u'\n') + station->service.errorOutput());
    ASSERT_TRUE(waitFor([&] { return centralRows(a) >= 20 && centralRows(b) >= 20; }));

    server().stop();
    const qint64 atOutage = a.localRows();
    for (Station *station : {&a, &b})
        EXPECT_TRUE(station->service.waitForLine("central: error: The host 127.0.0.1", 30000))
            << qPrintable(station->service.lines().join(u'\n'));
    // The stations go on logging.
    ASSERT_TRUE(waitFor([&] { return a.localRows() >= atOutage + 20; }));
    // A long outage says its growing backlog again, not only the count it
    // began with.
    EXPECT_TRUE(a.service.waitForLine("central: error: The host 127.0.0.1", 30000))
        << qPrintable(a.service.lines().join(u'\n'));
    ASSERT_TRUE(server().start()) << qPrintable(server().error());

    // Once the readers are quiet the data logs stop growing, and the
    // forwarders catch up.
    EXPECT_TRUE(a.sim.stop());
    EXPECT_TRUE(b.sim.stop());
    for (Station *station : {&a, &b}) {
        EXPECT_TRUE(waitFor([&] { return centralRows(*station) == station->localRows(); }))
            << qPrintable(station->name) << " central " << centralRows(*station) << " local " << station->localRows();
        EXPECT_EQ(psql(QStringLiteral("SELECT string_agg(datano::text, ',' ORDER BY datano) FROM rfidiodata"
                                      " WHERE station = '%1'")
                           .arg(station->name)),
                  station->localRowNumbers());
        station->service.process().terminate();
        EXPECT_EQ(station->service.waitForExit(15000), 0);
    }
    EXPECT_EQ(psql("SELECT string_agg(DISTINCT station || ' ' || rfiduid, ',') FROM centraltag"),
              "Room A E004017000000001,Room B E004017000000002");
}

} // namespace
} // namespace plova
