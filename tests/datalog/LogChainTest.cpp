/*
 * Tests for verifyChain, which checks a data log file whose RFIDIOData readings, AlarmEvent rows
 * and AuditTrail rows are linked through a LogChain table. The helpers write rows through DataLog,
 * AlarmJournal and AuditTrail the way the program does, and the sqlite3 shell stands in for
 * someone editing the file by hand. Each test then checks the verdict's outcome, its per-table
 * counts (readings, alarm events, audit rows, in that order) and its text. The fixture gives every
 * test its own fresh folder, so no test sees another's file.
 */
#include "datalog/LogChain.h"
#include "datalog/AlarmJournal.h"
#include "datalog/AuditTrail.h"
#include "datalog/DataLog.h"
#include "support/ForkedTogether.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace plova {
namespace {

using Outcome = ChainVerdict::Outcome;

// The time text is "10:00:" plus the second padded to two digits, so second 7 gives "10:00:07".
// Callers keep the second below 60 so the time stays valid. The sixth and seventh values, 40.5 and
// 1, are the same on every reading.
LogRecord reading(int second, double temperature)
{
    return {QStringLiteral("Freezer A"),
            QStringLiteral("0123456789ABCDEF"),
            QDate(2024, 3, 5),
            QStringLiteral("10:00:%1").arg(second, 2, 10, QLatin1Char('0')),
            temperature,
            40.5,
            1};
}

// Each event is the same raised high-temperature alarm at 10:00:03, UTC+1 (3600 s), with limit
// -18. Only the measured value differs, so every recorded event is a distinct row.
AlarmEvent alarm(double value)
{
    AlarmEvent event;
    event.time = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 3), Qt::OffsetFromUTC, 3600);
    event.uid = QStringLiteral("0123456789ABCDEF");
    event.name = QStringLiteral("Freezer A");
    event.kind = AlarmKind::Raised;
    event.quantity = AlarmQuantity::Temperature;
    event.bound = AlarmBound::High;
    event.value = value;
    event.limit = -18;
    return event;
}

// The sqlite3 command-line program run on the file, as someone editing it
// by hand would; false when it refuses the statements.
bool shell(const QString &path, const QString &statements)
{
    // An output beginning with '<' counts as the shell refusing the statements. Anything else
    // counts as accepted.
    return !test::programOutput(QStringLiteral("sqlite3"), {path, statements}).startsWith(u'<');
}

// Temperatures count up from -20 by one per reading, and seconds start at firstSecond. A second
// block of readings can therefore continue the times of the first.
void appendReadings(const QString &path, int count, int firstSecond = 0)
{
    DataLog log(path);
    ASSERT_TRUE(log.openAppend());
    for (int i = 0; i < count; ++i)
        log.append(reading(firstSecond + i, -20 + i));
    log.closeAppend();
    // Because this is an ASSERT inside a void helper, a failure ends only this helper, and gtest
    // records the failure on the calling test.
    ASSERT_EQ(log.backlog().dropped, 0);
}

// With count 0 this only creates the AlarmEvent table. One test relies on that to get the table
// without writing any events.
void recordAlarms(const QString &path, int count)
{
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    AlarmJournal journal(path);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(journal.record(alarm(-10 + i)));
}

// Entries are one second apart from 10:00:04. The last field ends in the index, so no two entries
// are alike.
void recordChanges(const QString &path, int count)
{
    AuditTrail trail(path);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(trail.record({0, QDateTime(QDate(2024, 3, 5), QTime(10, 0, 4 + i), Qt::OffsetFromUTC, 3600),
                                  QStringLiteral("operator"), QStringLiteral("plova"), QStringLiteral("tag limits"),
                                  QStringLiteral("0123456789ABCDEF"), QString(), QStringLiteral("2,8,,,%1").arg(i)}));
}

class LogChainTest : public ::testing::Test
{
protected:
    QString folder = test::freshFolder(QStringLiteral("chain"));
    QString path = folder + QStringLiteral("/ORMX530.db");

    // Five readings (DataNo 1-5), two alarm events (EventNo 1-2) and two
    // audit rows (EntryNo 1-2), each written by the program.
    void writeLog()
    {
        // The second block of readings is written after the alarm and audit rows. The chain
        // therefore has to link readings written in two separate blocks, with other tables in
        // between. That block starts at second 3 and gets DataNo 4 and 5.
        DataLog(path).createIfMissing();
        appendReadings(path, 3);
        recordAlarms(path, 2);
        recordChanges(path, 2);
        appendReadings(path, 2, 3);
    }
};

TEST_F(LogChainTest, RowsTheProgramWroteAreIntactAndCounted)
{
    writeLog();
    const ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    // The counts are ordered readings, alarm events, audit rows.
    EXPECT_EQ(verdict.covered, (QList<qint64>{5, 2, 2}));
    EXPECT_EQ(verdict.notCovered, (QList<qint64>{0, 0, 0}));
    EXPECT_FALSE(verdict.since.isEmpty());
    EXPECT_EQ(verdict.text(),
              QStringLiteral("intact: 5 readings, 2 alarm events, 2 audit rows since ") + verdict.since);
}

// Every edit made with the sqlite3 shell is named: the first row changed,
// inserted or removed, in the order written.
TEST_F(LogChainTest, EveryShellEditIsNamed)
{
    struct Case
    {
        const char *edit;
        Outcome outcome;
        const char *text;
    };
    // Every edit is made to a fresh copy of the same written log, so the cases do not affect one
    // another. Several cases show which row the verdict names. Emptying a table names its first
    // row, DataNo 1. A new row gets the next number, DataNo 6. Deleting a row and inserting it
    // again under the same DataNo is reported as changed, not removed.
    const Case cases[] = {
        {"UPDATE RFIDIOData SET No1 = '-30' WHERE DataNo = 3", Outcome::Changed, "RFIDIOData DataNo 3 changed"},
        {"UPDATE RFIDIOData SET IOTime = '10:00:09' WHERE DataNo = 1", Outcome::Changed, "RFIDIOData DataNo 1 changed"},
        {"UPDATE RFIDIOData SET No3 = NULL WHERE DataNo = 5", Outcome::Changed, "RFIDIOData DataNo 5 changed"},
        {"UPDATE RFIDIOData SET IOStatus = 2 WHERE DataNo = 4", Outcome::Changed, "RFIDIOData DataNo 4 changed"},
        {"DELETE FROM RFIDIOData WHERE DataNo = 2", Outcome::Removed, "RFIDIOData DataNo 2 removed"},
        {"DELETE FROM RFIDIOData WHERE DataNo = 5", Outcome::Removed, "RFIDIOData DataNo 5 removed"},
        {"DELETE FROM RFIDIOData", Outcome::Removed, "RFIDIOData DataNo 1 removed"},
        {"INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
         " VALUES ('Freezer A', '0123456789ABCDEF', '2024-03-05', '10:00:30', '-25', '40', 1)",
         Outcome::Inserted, "RFIDIOData DataNo 6 inserted"},
        {"DELETE FROM RFIDIOData WHERE DataNo = 4;"
         " INSERT INTO RFIDIOData (DataNo, RFIDName, IOTime) VALUES (4, 'Freezer A', '10:00:03')",
         Outcome::Changed, "RFIDIOData DataNo 4 changed"},
        // The last rows taken away with their link: the table's counter
        // still remembers the number.
        {"DELETE FROM RFIDIOData WHERE DataNo >= 4; DELETE FROM LogChain WHERE Seq = (SELECT max(Seq) FROM LogChain)",
         Outcome::Removed, "RFIDIOData DataNo 5 removed"},
        {"UPDATE AlarmEvent SET Value = -30 WHERE EventNo = 1", Outcome::Changed, "AlarmEvent EventNo 1 changed"},
        {"UPDATE AlarmEvent SET Operator = 'someone' WHERE EventNo = 2", Outcome::Changed,
         "AlarmEvent EventNo 2 changed"},
        {"DELETE FROM AlarmEvent WHERE EventNo = 2", Outcome::Removed, "AlarmEvent EventNo 2 removed"},
        {"INSERT INTO AlarmEvent (EventTime, Kind) VALUES ('2024-03-05T10:00:40+01:00', 'raised')", Outcome::Inserted,
         "AlarmEvent EventNo 3 inserted"},
        {"UPDATE AuditTrail SET NewValue = '2,9,,,0' WHERE EntryNo = 1", Outcome::Changed,
         "AuditTrail EntryNo 1 changed"},
        {"UPDATE AuditTrail SET Login = 'someone' WHERE EntryNo = 2", Outcome::Changed, "AuditTrail EntryNo 2 changed"},
        {"UPDATE AuditTrail SET EntryTime = '2024-03-05T09:00:00+01:00' WHERE EntryNo = 2", Outcome::Changed,
         "AuditTrail EntryNo 2 changed"},
        {"DELETE FROM AuditTrail WHERE EntryNo = 1", Outcome::Removed, "AuditTrail EntryNo 1 removed"},
        {"DELETE FROM AuditTrail", Outcome::Removed, "AuditTrail EntryNo 1 removed"},
        {"INSERT INTO AuditTrail (EntryTime, What, NewValue) VALUES ('2024-03-05T10:00:50+01:00', 'clear', '')",
         Outcome::Inserted, "AuditTrail EntryNo 3 inserted"},
        {"DELETE FROM LogChain WHERE Seq = 4", Outcome::Broken, "the chain's link LogChain Seq 4 changed or removed"},
        // A start that would leave the first readings uncovered.
        {"UPDATE LogChain SET RowNo = 2 WHERE Seq = 1", Outcome::Broken,
         "the chain's link LogChain Seq 1 changed or removed"},
    };
    writeLog();
    const QString original = folder + QStringLiteral("/original.db");
    // The pristine file is kept aside so that each case can start from it.
    ASSERT_TRUE(QFile::copy(path, original));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        // QFile::copy does not overwrite an existing file, so the edited file must be removed
        // before it is restored.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(original, path));
        ASSERT_TRUE(shell(path, QString::fromLatin1(c.edit)));
        const ChainVerdict verdict = verifyChain(path);
        EXPECT_EQ(verdict.outcome, c.outcome) << qPrintable(verdict.text());
        // Every edit must make the verdict text "not intact: " followed by the name of the row.
        EXPECT_EQ(verdict.text().toStdString(), std::string("not intact: ") + c.text);
    }
}

// Two programs appending to one data log at once (two readers' services)
// extend one chain: each link comes from the last one as stored.
TEST_F(LogChainTest, TwoWritersAtOnceLeaveItIntact)
{
    // The tables are created before the fork, so the two writers never race to create them.
    DataLog(path).createIfMissing();
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    // Each forked writer returns a status of its own. 3 means the append cursor did not open. 4
    // means readings were dropped or alarm events were left waiting.
    const std::vector<int> statuses = test::forkedTogether(2, [this](int writer) {
        DataLog log(path);
        // The log's waits between retries are made real sleeps (milliseconds to microseconds), so
        // each writer actually waits for the other's lock.
        log.setWait([](int ms) { usleep(useconds_t(ms) * 1000); });
        AlarmJournal journal(path);
        if (!log.openAppend())
            return 3;
        for (int i = 0; i < 300; ++i) {
            // The temperature carries the writer's number (0-299 for writer 0, 100-399 for writer
            // 1), so the two writers' readings are distinct rows.
            log.append(reading(i % 60, writer * 100 + i));
            // An alarm is recorded at i = 0, 50, …, 250. That makes 6 per writer, hence the 12
            // expected below.
            if (i % 50 == 0)
                journal.record(alarm(i));
        }
        log.closeAppend();
        // The journal is closed with its create wait, giving rows still waiting a chance to be
        // written before waiting() is checked.
        journal.close(AlarmJournal::kCreateWaitMs);
        return log.backlog().dropped == 0 && journal.waiting() == 0 ? 0 : 4;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    const ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    // 2 × 300 readings and 2 × 6 alarm events are covered. No audit rows were written, so that
    // count is 0.
    EXPECT_EQ(verdict.covered, (QList<qint64>{600, 12, 0}));
}

// A data log from before the chain keeps working: its rows are counted as
// not covered, the rows appended after are covered, and a row slipped in
// after the chain began is still found.
TEST_F(LogChainTest, RowsFromBeforeTheChainAreNotCovered)
{
    // A table with no chain is built by hand. Of the three old rows, DataNo 3 is deleted, which
    // leaves two uncovered readings.
    ASSERT_TRUE(shell(path, DataLog::createTableStatement() + QStringLiteral(";")
                                + QStringLiteral("INSERT INTO RFIDIOData (RFIDName, IOTime) VALUES ('old', '09:00:00');"
                                                 "INSERT INTO RFIDIOData (RFIDName, IOTime) VALUES ('old', '09:00:01');"
                                                 "INSERT INTO RFIDIOData (RFIDName, IOTime) VALUES ('old', '09:00:02');"
                                                 "DELETE FROM RFIDIOData WHERE DataNo = 3;")));
    // This only creates the AlarmEvent table. The alarm event inserted by hand next is the one
    // uncovered event.
    recordAlarms(path, 0);
    ASSERT_TRUE(shell(path, QStringLiteral("INSERT INTO AlarmEvent (Kind) VALUES ('raised')")));

    ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact);
    EXPECT_EQ(
        verdict.text(),
        QStringLiteral("intact: 0 readings, 0 alarm events, 0 audit rows (no chain yet); not covered: 2 readings, 1 "
                       "alarm event, 0 audit rows"));

    // These readings get DataNo 4 and 5, because numbering continues past the deleted 3.
    appendReadings(path, 2);
    recordAlarms(path, 1);
    verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    // Appending after the fact starts the chain. The rows written before stay in the not-covered
    // counts, which are unchanged.
    EXPECT_EQ(verdict.text(), QStringLiteral("intact: 2 readings, 1 alarm event, 0 audit rows since %1; not covered: "
                                             "2 readings, 1 alarm event, 0 audit rows")
                                  .arg(verdict.since));

    // The first chained reading is DataNo 4: the deleted 3 stays before it.
    ASSERT_TRUE(shell(path, QStringLiteral("UPDATE RFIDIOData SET No1 = '0' WHERE DataNo = 4")));
    EXPECT_EQ(verifyChain(path).text(), QStringLiteral("not intact: RFIDIOData DataNo 4 changed"));
}

// Clear empties the readings and starts the chain again from that empty
// state; the alarm events and audit rows kept are from before it, and the
// audit row of the emptying, written after it, is the chain's first.
TEST_F(LogChainTest, ClearStartsTheChainAgain)
{
    writeLog();
    QString reason;
    // deleteAll reports why it failed through reason, and the text is printed if the assertion
    // fails.
    ASSERT_TRUE(DataLog(path).deleteAll(&reason)) << qPrintable(reason);
    ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    EXPECT_EQ(verdict.startReason, QStringLiteral("cleared"));
    // Nothing is covered right after clearing. The two alarm events and two audit rows kept from
    // writeLog are counted as not covered.
    EXPECT_EQ(verdict.text(), QStringLiteral("intact: 0 readings, 0 alarm events, 0 audit rows since %1, when the data "
                                             "log was cleared; not covered: 0 readings, 2 alarm events, 2 audit rows")
                                  .arg(verdict.since));

    recordChanges(path, 1);
    // This reading is DataNo 6, since the cleared DataNo 1-5 are not reused.
    appendReadings(path, 1);
    verdict = verifyChain(path);
    EXPECT_EQ(verdict.covered, (QList<qint64>{1, 0, 1}));
    ASSERT_TRUE(shell(path, QStringLiteral("DELETE FROM RFIDIOData WHERE DataNo = 6")));
    EXPECT_EQ(verifyChain(path).text(), QStringLiteral("not intact: RFIDIOData DataNo 6 removed"));
    // Editing EntryNo 3, an audit row written after the clear, is still found.
    ASSERT_TRUE(shell(path, QStringLiteral("UPDATE AuditTrail SET OldValue = '9 readings' WHERE EntryNo = 3")));
    EXPECT_EQ(verifyChain(path).text(), QStringLiteral("not intact: AuditTrail EntryNo 3 changed"));
}

// The link table dropped by hand while a program appends, and a reading of
// the block not linked yet deleted: the readings go on being written, and
// the chain starts again.
TEST_F(LogChainTest, AppendingGoesOnWhenTheChainIsDropped)
{
    DataLog(path).createIfMissing();
    DataLog log(path);
    // The cursor stays open through the hand edit, so the second batch of appends runs on the same
    // connection after the table is gone.
    ASSERT_TRUE(log.openAppend());
    for (int i = 0; i < 70; ++i)
        log.append(reading(i % 60, i));
    // DataNo 66 is among the first 70 readings. It is deleted together with the link table.
    ASSERT_TRUE(shell(path, QStringLiteral("DROP TABLE LogChain; DELETE FROM RFIDIOData WHERE DataNo = 66")));
    for (int i = 0; i < 70; ++i)
        log.append(reading(i % 60, i));
    log.closeAppend();
    EXPECT_EQ(log.backlog().dropped, 0);
    const ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    // Of 140 readings, one was deleted, so covered and not-covered readings together must be 139,
    // however the restarted chain splits them.
    EXPECT_EQ(verdict.covered.value(0) + verdict.notCovered.value(0), 139);
}

// A data log whose chain began before the audit trail was chained, as the
// program wrote it then: two start links, a block of three readings and an
// alarm event.
const char *const kOlderChain =
    "INSERT INTO RFIDIOData VALUES(1,'Freezer A','0123456789ABCDEF','2024-03-05','10:00:00','-20','40.5','','',1);"
    "INSERT INTO RFIDIOData VALUES(2,'Freezer A','0123456789ABCDEF','2024-03-05','10:00:01','-19','40.5','','',1);"
    "INSERT INTO RFIDIOData VALUES(3,'Freezer A','0123456789ABCDEF','2024-03-05','10:00:02','-18','40.5','','',1);"
    "INSERT INTO AlarmEvent (EventNo, EventTime, EventMs, RFIDUid, RFIDName, Kind, Quantity, Bound, Value, LimitValue,"
    " Operator, Detail) VALUES(1,'2024-03-05T10:00:03+01:00',1709629203000,'0123456789ABCDEF','Freezer A',"
    "'raised','temperature','high',-10.0,-18.0,NULL,NULL);"
    "INSERT INTO LogChain VALUES(1,'RFIDIOData',0,'91872fb27b549bdcd2a43368831cc2bee68d2fdd4e31771f1addc857866c56b3',"
    "NULL,'2026-12-14T19:16:48+00:00','created');"
    "INSERT INTO LogChain VALUES(2,'AlarmEvent',0,'d560adf2e13fc2be840b7370cb8a2ba5c062d479a254235d11ea8f7173d87895',"
    "NULL,'2026-12-14T19:16:48+00:00','created');"
    "INSERT INTO LogChain VALUES(3,'RFIDIOData',3,'2385bfedc5f5e7fc36f7e06da0d79ebe702629704da38dcdd8ce09b411dd0d59',"
    "'1-3;f8fc86480277bbcff5122908933d60b58730b4123b02e147',NULL,NULL);"
    "INSERT INTO LogChain VALUES(4,'AlarmEvent',1,'163351463f79ee5ebe2249ee3427e672be4327b5ca6a0f6ffe8b2667068d0705',"
    "'1;aef46e8ed638068b',NULL,NULL);";

// Such a chain stays intact and takes the audit trail in where its first
// row is written; the readings go on being chained after it.
TEST_F(LogChainTest, AnOlderChainTakesInTheAuditTrail)
{
    // The tables are created from their own create statements before the older rows are inserted.
    ASSERT_TRUE(shell(path, DataLog::createTableStatement() + QStringLiteral(";")
                                + QString::fromLatin1(LogChain::createTableStatement())));
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    ASSERT_TRUE(shell(path, QString::fromLatin1(kOlderChain)));
    ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Intact) << qPrintable(verdict.text());
    // The older chain covers its three readings and one alarm event. There are no audit rows yet.
    EXPECT_EQ(verdict.covered, (QList<qint64>{3, 1, 0}));

    recordChanges(path, 2);
    // The new reading continues from DataNo 4 at 10:00:03. The check below shows that "since"
    // keeps the older chain's start time.
    appendReadings(path, 1, 3);
    verdict = verifyChain(path);
    EXPECT_EQ(verdict.text(), QStringLiteral("intact: 4 readings, 1 alarm event, 2 audit rows since "
                                             "2026-12-14T19:16:48+00:00"));
    ASSERT_TRUE(shell(path, QStringLiteral("DELETE FROM AuditTrail WHERE EntryNo = 1")));
    // The audit rows now belong to the chain, so removing one is detected.
    EXPECT_EQ(verifyChain(path).text(), QStringLiteral("not intact: AuditTrail EntryNo 1 removed"));
}

TEST_F(LogChainTest, WhatCannotBeReadIsSaidSo)
{
    // A file that does not exist yet is unreadable.
    EXPECT_EQ(verifyChain(path).outcome, Outcome::Unreadable);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are no SQLite database, so the verdict must say it cannot verify.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, Outcome::Unreadable);
    EXPECT_TRUE(verdict.text().startsWith(QStringLiteral("cannot verify: "))) << qPrintable(verdict.text());
}

} // namespace
} // namespace plova
