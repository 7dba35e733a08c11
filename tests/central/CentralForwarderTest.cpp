// The forwarder against a real PostgreSQL server of the test's own: every
// row of the station's data log arrives once, across a server that goes
// away, a lost acknowledgement and a data log made anew; failures say what
// failed while the data log keeps its rows.
#include "central/CentralForwarder.h"
#include "central/PgConnection.h"
#include "datalog/AlarmJournal.h"
#include "datalog/AuditTrail.h"
#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/PgSuite.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <QVariant>
#include <gtest/gtest.h>
#include <mutex>

namespace plova {
namespace {

using test::PgServer;

// Turns a database of the current layout back into one of version 2.
const QString kBackToVersion2 =
    QStringLiteral("DROP TABLE rfidiohour, rfidioday, centralstation; DROP INDEX rfidiodata_range;"
                   " ALTER TABLE rfidiodata DROP COLUMN iotimestamp, DROP COLUMN no1value, DROP COLUMN no2value;"
                   " CREATE INDEX rfidiodata_uid_time ON rfidiodata (rfiduid, iodate, iotime);"
                   " DELETE FROM plova_schema WHERE version > 2;");

// Fixture: each test gets its own PostgreSQL database from PgSuite and a fresh station folder with
// a data log; the forwarder starts only when a test asks, and every state it reports is appended
// to `states`. The forwarder runs on a thread of its own, as the last test counts, so `states` is
// only touched under `statesMutex`.
class CentralForwarderTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        // If the base setup failed fatally there is no server to take a port from, so the rest is
        // skipped.
        PgSuite::SetUp();
        if (HasFatalFailure())
            return;
        settings.database = database();
        settings.station = QStringLiteral("Cold room 1");
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = server().port();
        // Only the user is set here; the password reaches libpq through PGPASSWORD, which the
        // failure test changes and then restores to PgServer::kPassword.
        settings.user = QString::fromLatin1(PgServer::kUser);
        settings.sslMode = QStringLiteral("disable");
        // The trailing slash lets file names be appended to the folder directly.
        folder = test::freshFolder(QStringLiteral("station")) + u'/';
        logPath = folder + QStringLiteral("ORMX530.db");
        DataLog(logPath).createIfMissing();
        // The alarm table must exist before appendEvent can insert into it.
        ASSERT_TRUE(AlarmJournal::createTableIfMissing(logPath));
    }

    // Dropping the forwarder here ends its work before the fixture's members are destroyed.
    void TearDown() override { forwarder.reset(); }

    // count readings from day on, one every ten minutes; the first few carry texts
    // that need escaping or that are not what their columns hold.
    void appendReadings(int count, const QDate &day = QDate(2026, 10, 30))
    {
        const SqliteDb connection(logPath, SqliteDb::Mode::ReadWrite);
        // One transaction for the whole call, so even 12,000 inserts commit together.
        ASSERT_TRUE(connection.exec("BEGIN"));
        SqliteStatement query(connection, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3,"
                                          " No4, IOStatus) VALUES (?, ?, ?, ?, ?, ?, '', '', ?)");
        // `appended` counts rows over the fixture's life, not per call, so the odd first three
        // rows appear once per data log and the tag cycle continues between calls.
        for (int i = 0; i < count; ++i, ++appended) {
            // Reading i lies 600·i seconds after midnight of `day`; 12,000 readings span about 83
            // days, from 30 October into January.
            const QDateTime when = QDateTime(day, QTime(0, 0)).addSecs(600 * i);
            const bool odd = appended < 3;
            // Row 0's name holds a tab, a backslash and a newline, which must survive the trip
            // unchanged.
            query.bindText(1, appended == 0 ? QStringLiteral("Tank\t1\\back\nslash") : QStringLiteral("Tank1"));
            // The suffix cycles 0, 1, 2, giving exactly three tags.
            query.bindText(2, QStringLiteral("E00401500000000%1").arg(appended % 3));
            // Row 1's date cannot be read as a date; on the server it lands in the undated
            // partition.
            query.bindText(3, odd && appended == 1 ? QStringLiteral("not a date") : when.date().toString(Qt::ISODate));
            query.bindText(4, when.time().toString(QStringLiteral("hh:mm:ss")));
            // No1 climbs by one and wraps every 40 rows, e.g. row 41 gives -18.5 + 1 = -17.5.
            query.bindText(5, QString::number(-18.5 + appended % 40));
            query.bindText(6, QStringLiteral("55"));
            // Row 2 stores a blob in IOStatus instead of an integer; localReadings shows such a
            // status as empty.
            if (odd && appended == 2)
                query.bind(7, QByteArrayView("x"));
            else
                query.bind(7, qint64(1));
            ASSERT_TRUE(query.run());
        }
        ASSERT_TRUE(connection.exec("COMMIT"));
    }

    // Every event is identical apart from its kind, so tests tell events apart by kind and count.
    void appendEvent(const QString &kind)
    {
        const SqliteDb connection(logPath, SqliteDb::Mode::ReadWrite);
        SqliteStatement query(connection, "INSERT INTO AlarmEvent (EventTime, EventMs, RFIDUid, RFIDName, Kind,"
                                          " Quantity, Bound, Value, LimitValue, Operator) VALUES"
                                          " ('2026-12-13T10:00:00+01:00', 1797152400000, 'E004015000000001', 'Tank1',"
                                          " ?, 'temperature', 'high', 35.5, 30, 'op')");
        query.bindText(1, kind);
        ASSERT_TRUE(query.run());
    }

    void startForwarder()
    {
        // The callback runs on the forwarder's side, so it only records the state under the mutex.
        forwarder = std::make_unique<CentralForwarder>(folder, logPath, settings, [this](const ForwarderState &s) {
            std::lock_guard guard(statesMutex);
            states.push_back(s);
        });
        // States arrive asynchronously after this; callers wait on them with reaches().
        forwarder->start();
    }

    ForwarderState lastState()
    {
        std::lock_guard guard(statesMutex);
        // Before any report the result is a default-constructed state, so a wait on a kind simply
        // keeps polling.
        return states.empty() ? ForwarderState{} : states.back();
    }

    ::testing::AssertionResult reaches(ForwarderState::Kind kind)
    {
        // Polls for up to a minute while processing events; on timeout the message carries the
        // last reported state.
        if (QTest::qWaitFor([&] { return lastState().kind == kind; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << qPrintable(forwarderStateText(lastState()));
    }

    // Every reading of the data log, in order, as the central table must hold it.
    QString localReadings()
    {
        // Rows in DataNo order, the same order centralReadings aggregates by.
        const auto rows = test::sqlRows(logPath, QStringLiteral("SELECT DataNo, RFIDName, RFIDUid, IODate, IOTime, No1,"
                                                                " No2, IOStatus FROM RFIDIOData ORDER BY DataNo"));
        EXPECT_TRUE(rows);
        QStringList lines;
        for (QStringList row : rows.value_or(QList<QStringList>())) {
            bool isNumber = false;
            // A numeric status prints as its number; anything else, such as row 2's blob, becomes
            // empty, matching coalesce(iostatus::text, '') on the server.
            const int status = row[7].toInt(&isNumber);
            row[7] = isNumber ? QString::number(status) : QString();
            lines << row.join(u'|');
        }
        return lines.join(u'\n');
    }

    QString centralReadings(const QString &logId)
    {
        // Builds the same '|'-joined lines on the server, ordered by datano and limited to this
        // station and log id, so equality with localReadings means each row arrived once and in
        // order.
        return psql("SELECT string_agg(concat_ws('|', datano, rfidname, rfiduid, iodate, iotime, no1, no2,"
                    " coalesce(iostatus::text, '')), E'\\n' ORDER BY datano) FROM rfidiodata WHERE station = "
                    "'Cold room 1' AND logid = '"
                    + logId + "'");
    }

    // The data log records its log id in CentralForward; a recreated log receives a new one.
    QString localLogId() { return test::sqlValue(logPath, QStringLiteral("SELECT LogId FROM CentralForward")); }

    CentralSettings settings;
    QString folder;
    QString logPath;
    // Must be reset to 0 whenever the data log is made anew, so the odd rows and the tag cycle
    // restart.
    int appended = 0;
    std::unique_ptr<CentralForwarder> forwarder;
    std::mutex statesMutex;
    std::vector<ForwarderState> states;
};

TEST_F(CentralForwarderTest, EveryRowArrivesOnceInOrderAcrossAServerThatGoesAway)
{
    // More than a batch, over three months.
    appendReadings(12'000);
    appendEvent(QStringLiteral("raised"));
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    const QString logId = localLogId();
    // The log id exists only once the forwarder has registered the data log.
    ASSERT_FALSE(logId.isEmpty());
    EXPECT_EQ(centralReadings(logId), localReadings());
    EXPECT_EQ(psql("SELECT count(*) FROM alarmevent WHERE kind = 'raised' AND value = 35.5"), "1");
    // Each month in a partition of its own; the odd date in the undated one.
    EXPECT_EQ(psql("SELECT count(*) FROM rfidiodata_y2026m11"), "4320")
        << qPrintable(psql("SELECT string_agg(relname, ' ') FROM pg_class WHERE relname LIKE 'rfidiodata%'"));
    // Row 1's unreadable date is the only row without a month; the November partition checked
    // above holds 30 days of 144 readings, 4320.
    EXPECT_EQ(psql("SELECT count(*) FROM rfidiodata_undated"), "1");
    // The three tags produced by appended % 3.
    EXPECT_EQ(psql("SELECT string_agg(rfiduid, ',' ORDER BY rfiduid) FROM centraltag"),
              "E004015000000000,E004015000000001,E004015000000002");

    server().stop();
    // These 500 readings must wait while the server is down.
    appendReadings(500, QDate(2026, 12, 13));
    appendEvent(QStringLiteral("cleared"));
    // Waits until exactly the 500 new readings are reported as waiting, with a reason naming the
    // unreachable server.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ForwarderState state = lastState();
            return state.waiting == 500 && state.reason.contains("cannot be reached");
        },
        60000))
        << qPrintable(forwarderStateText(lastState()));

    ASSERT_TRUE(server().start()) << qPrintable(server().error());
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    EXPECT_EQ(centralReadings(logId), localReadings());
    // The event raised while the server was down arrives too.
    EXPECT_EQ(psql("SELECT count(*) FROM alarmevent"), "2");
}

TEST_F(CentralForwarderTest, ABatchSentAgainAfterALostAcknowledgementIsNotDuplicated)
{
    appendReadings(700);
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    // Stopping the forwarder lets the test edit its stored position without racing it.
    forwarder.reset();
    // The server committed, the position was never written.
    {
        SqliteDb connection(logPath, SqliteDb::Mode::ReadWrite);
        // Rewinding the position to 100 makes rows 101 to 700 go again, as after a commit whose
        // acknowledgement never came back.
        ASSERT_TRUE(connection.exec(QStringLiteral("UPDATE CentralForward SET LastDataNo = 100")));
    }
    appendReadings(5);
    // Clearing `states` keeps reaches() from matching the previous run's UpToDate.
    states.clear();
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    // 705 rows and 705 distinct row numbers: the resent rows replaced nothing twice.
    EXPECT_EQ(psql("SELECT count(*) || ' ' || count(DISTINCT datano) FROM rfidiodata"), "705 705");
    // The five new rows start again at 00:00 on 30 October, so each tag's last day stays 3
    // November: row 699 lies 6,990 minutes, 4 days 20.5 hours, after the start.
    EXPECT_EQ(centralReadings(localLogId()), localReadings());
    // The tag list took the batch sent again too.
    EXPECT_EQ(psql("SELECT string_agg(rfiduid || ' ' || lastday, ',' ORDER BY rfiduid) FROM centraltag"),
              "E004015000000000 2026-11-03,E004015000000001 2026-11-03,E004015000000002 2026-11-03");
}

TEST_F(CentralForwarderTest, ADataLogMadeAnewIsForwardedUnderANewIdentity)
{
    appendReadings(50);
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    const QString first = localLogId();

    // Its row numbers start at 1 again.
    ASSERT_TRUE(QFile::remove(logPath));
    DataLog(logPath).createIfMissing();
    // A new data log restarts its DataNo at 1, so the odd rows and tag cycle restart too.
    appended = 0;
    appendReadings(20);
    states.clear();
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    EXPECT_NE(localLogId(), first);
    // 50 rows of the first log stay under their old id next to 20 under the new one; equal row
    // numbers do not collide because the log ids differ.
    EXPECT_EQ(psql("SELECT count(*) FROM rfidiodata"), "70");
    EXPECT_EQ(centralReadings(localLogId()), localReadings());
}

// A database of the first layout, with rows, is brought up to the current
// one by the first station that connects: its rows kept, comments forwarded.
TEST_F(CentralForwarderTest, AFirstLayoutDatabaseIsMigratedInPlaceKeepingItsRows)
{
    appendReadings(30);
    appendEvent(QStringLiteral("raised"));
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    // Beyond version 2 this drops the comment column and the audit table, leaving only version 1
    // recorded; a null psql result is taken as failure.
    ASSERT_FALSE(psql(kBackToVersion2
                      + " ALTER TABLE alarmevent DROP COLUMN comment; DROP TABLE audittrail;"
                        " DELETE FROM plova_schema WHERE version > 1")
                     .isNull());

    appendEvent(QStringLiteral("acknowledged"));
    // The comment, tab included, must arrive although central had no comment column when it was
    // written.
    ASSERT_TRUE(SqliteDb(logPath, SqliteDb::Mode::ReadWrite)
                    .exec("UPDATE AlarmEvent SET Comment = 'probe\tmoved' WHERE EventNo = 2"));
    appendReadings(5);
    states.clear();
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    // The forwarder's first connection ran both migration steps.
    EXPECT_EQ(psql("SELECT string_agg(version::text, ',' ORDER BY version) FROM plova_schema"), "1,2,3");
    EXPECT_EQ(centralReadings(localLogId()), localReadings());
    // Event 1 was sent before the migration and so carries no comment.
    EXPECT_EQ(psql("SELECT string_agg(eventno || ' ' || kind || ' ' || coalesce(comment, 'none'), ',' ORDER BY eventno)"
                   " FROM alarmevent"),
              "1 raised none,2 acknowledged probe\tmoved");
}

// Audit rows go like alarm events, once each, in order, with their texts as
// written; a position kept before the audit trail was forwarded gains its place.
TEST_F(CentralForwarderTest, TheAuditTrailIsForwardedOnceWithItsTexts)
{
    appendReadings(10);
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    {
        const SqliteDb connection(logPath, SqliteDb::Mode::ReadWrite);
        // Rebuilding CentralForward with only these three columns reproduces a position kept
        // before the audit trail was forwarded.
        ASSERT_TRUE(
            connection.exec("CREATE TABLE OldForward AS SELECT LogId, LastDataNo, LastEventNo FROM CentralForward;"
                            " DROP TABLE CentralForward; ALTER TABLE OldForward RENAME TO CentralForward"));
    }
    AuditTrail trail(logPath);
    // A fixed offset of one hour, so entry times print as +01:00.
    const QDateTime at(QDate(2026, 12, 13), QTime(9, 30), QTimeZone(3600));
    ASSERT_TRUE(trail.record({0, at, "anna", "plova", "tag limits", "E004015000000001", "none", "2,8,,,5"}));
    ASSERT_TRUE(
        trail.record({0, at.addSecs(60), "anna", "plova", "tag renamed", "E004015000000001", "Tank1", "Tank\t\"1\""}));
    // The first run sends entries 1 and 2; the later run must send only entry 3.
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    ASSERT_TRUE(trail.record({0, at.addSecs(120), "bob", "plova-monitor", "limits at start", "", "", "20,30,40,60,0"}));
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    // entryday is the local day of each entry's time, 13 December for all three.
    EXPECT_EQ(psql("SELECT string_agg(concat_ws('|', entryno, entrytime, login, program, what, subject, oldvalue,"
                   " newvalue, entryday), E'\\n' ORDER BY entryno) FROM audittrail"),
              "1|2026-12-13T09:30:00+01:00|anna|plova|tag limits|E004015000000001|none|2,8,,,5|2026-12-13\n"
              "2|2026-12-13T09:31:00+01:00|anna|plova|tag renamed|E004015000000001|Tank1|Tank\t\"1\"|2026-12-13\n"
              "3|2026-12-13T09:32:00+01:00|bob|plova-monitor|limits at start|||20,30,40,60,0|2026-12-13");
}

TEST_F(CentralForwarderTest, AStationAllowedOnlyToAddRowsForwardsIntoTablesMadeBefore)
{
    // The owner's first run creates the tables and the October and November partitions.
    appendReadings(50);
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    // The rights that forwarding needs once the tables and months are there.
    ASSERT_FALSE(psql("CREATE ROLE writer LOGIN PASSWORD 'station-secret';"
                      " GRANT SELECT, INSERT ON rfidiodata, alarmevent, audittrail TO writer;"
                      " GRANT SELECT, INSERT, UPDATE ON centraltag, rfidiohour, rfidioday, centralstation TO writer;"
                      " GRANT SELECT ON plova_schema TO writer")
                     .isNull())
        << qPrintable(server().error());

    // These rows start again on 30 October, in months whose partitions already exist, so the
    // writer needs no new table.
    appendReadings(20);
    settings.user = QStringLiteral("writer");
    states.clear();
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    EXPECT_EQ(centralReadings(localLogId()), localReadings());
}

TEST_F(CentralForwarderTest, AFailureSaysWhatFailedAndTheReadingsWait)
{
    // visitor can log in but holds no rights on the tables.
    ASSERT_FALSE(psql("CREATE ROLE visitor LOGIN PASSWORD 'station-secret'").isNull());
    const struct
    {
        const char *what;
        std::function<void(CentralSettings &)> change;
        const char *expected;
    } cases[] = {
        {"wrong password", [](CentralSettings &) { qputenv("PGPASSWORD", "wrong"); }, "Authentication failed"},
        {"unreachable host", [](CentralSettings &s) { s.port = 1; }, "cannot be reached"},
        {"missing database", [](CentralSettings &s) { s.database = QStringLiteral("nowhere"); }, "does not exist"},
        {"missing rights", [](CentralSettings &s) { s.user = QStringLiteral("visitor"); }, "Missing rights"},
    };
    // Never forwarded, so all 30 must still be counted as waiting in every case.
    appendReadings(30);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a copy's source and restores it afterwards, so the cases stay
        // independent.
        const CentralSettings good = settings;
        c.change(settings);
        states.clear();
        startForwarder();
        EXPECT_TRUE(reaches(ForwarderState::Kind::Error));
        EXPECT_TRUE(lastState().reason.contains(QLatin1String(c.expected))) << qPrintable(lastState().reason);
        EXPECT_EQ(lastState().waiting, 30);
        forwarder.reset();
        settings = good;
        // Restoring the password matters only after the wrong-password case, but doing it every
        // round keeps the order of cases free.
        qputenv("PGPASSWORD", PgServer::kPassword);
    }
    // The data log was only read.
    const auto count = test::sqlRows(logPath, QStringLiteral("SELECT count(*) FROM RFIDIOData"));
    // The row count is unchanged after all four failures.
    ASSERT_TRUE(count && !count->isEmpty());
    EXPECT_EQ(count->front().front().toInt(), 30);
}

// Each pass writes the station's contact, with the rows of each batch in
// one transaction: how far behind central is (the age of the oldest reading
// still waiting, 0 once none waits), and again at every pass with nothing to
// send.
TEST_F(CentralForwarderTest, EachPassWritesTheStationsContactAndLag)
{
    // A run on an empty data log creates the central tables, including centralstation, before the
    // trigger is added.
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    forwarder.reset();
    // Every write of the row, with the readings its transaction saw.
    ASSERT_FALSE(psql("CREATE TABLE contactlog (n serial, station text, lag double precision, readings bigint,"
                      " lastcontact timestamptz);"
                      " CREATE FUNCTION logcontact() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                      " INSERT INTO contactlog (station, lag, readings, lastcontact) VALUES (NEW.station,"
                      " NEW.lagseconds, (SELECT count(*) FROM rfidiodata), NEW.lastcontact); RETURN NEW; END $$;"
                      " CREATE TRIGGER logcontact AFTER INSERT OR UPDATE ON centralstation FOR EACH ROW"
                      " EXECUTE FUNCTION logcontact()")
                     .isNull())
        << qPrintable(server().error());

    // Readings start 200 days back, so the lag is large and far from zero.
    const QDate first = QDate::currentDate().addDays(-200);
    // Two full batches plus 2000 rows make three batches, the last one partial.
    constexpr int batch = CentralForwarder::kBatchRows, readings = 2 * batch + 2000;
    appendReadings(readings, first);
    states.clear();
    startForwarder();
    ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
    // Readings i are ten minutes apart from `first` on.
    const auto ageOf = [&](int reading) {
        return double(
            QDateTime(first, QTime(0, 0)).addSecs(600 * qint64(reading)).secsTo(QDateTime::currentDateTime()));
    };
    const QStringList writes =
        psql("SELECT string_agg(readings || ' ' || round(lag), ',' ORDER BY n) FROM (SELECT * FROM contactlog"
             " ORDER BY n LIMIT 3) c")
            .split(u',');
    ASSERT_EQ(writes.size(), 3);
    const auto expectWrite = [](const QString &write, int central, double lag) {
        const QStringList fields = write.split(u' ');
        EXPECT_EQ(fields.value(0), QString::number(central)) << qPrintable(write);
        EXPECT_NEAR(fields.value(1).toDouble(), lag, 300) << qPrintable(write);
    };
    // After the first batch, reading number `batch` (counting from 0) is the oldest still waiting;
    // 300 seconds of tolerance covers the time that passes during the run.
    expectWrite(writes[0], batch, ageOf(batch));
    expectWrite(writes[1], 2 * batch, ageOf(2 * batch));
    // After the last batch nothing waits, so the lag is 0.
    expectWrite(writes[2], readings, 0);

    // Nothing to send: the contact still comes, pass after pass.
    const QString contact = psql("SELECT lastcontact FROM centralstation WHERE station = 'Cold room 1'");
    // A later lastcontact within five seconds shows that passes with nothing to send still write
    // the row.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return psql("SELECT lastcontact FROM centralstation WHERE station = 'Cold room 1'") != contact; }, 5000));
    EXPECT_EQ(psql("SELECT lagseconds FROM centralstation"), "0");
    // Every write after the first three concerns one station and sees all readings already
    // present.
    EXPECT_EQ(psql("SELECT count(DISTINCT station) || ' ' || min(readings) FROM contactlog WHERE n > 3"),
              QStringLiteral("1 %1").arg(readings));
}

// Once stop() returns the thread has ended entirely, what libpq's libraries
// keep for it freed, so a program that ends at once loses nothing.
TEST_F(CentralForwarderTest, StopReturnsOnceItsThreadHasEnded)
{
    // Each entry in /proc/self/task is one thread of this process (Linux).
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    appendReadings(3);
    // Counted before any forwarder exists, so each round must return to this number.
    const qsizetype before = threads();
    for (int round = 0; round < 5; ++round) {
        startForwarder();
        ASSERT_TRUE(reaches(ForwarderState::Kind::UpToDate));
        forwarder->stop();
        // Checked at once after stop(), with no waiting, so the thread must already have ended.
        EXPECT_EQ(threads(), before) << "round " << round;
    }
}

} // namespace
} // namespace plova
