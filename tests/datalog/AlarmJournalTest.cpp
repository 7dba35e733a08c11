/*
 * Tests AlarmJournal on a real SQLite file made by DataLog. It covers creating the AlarmEvent
 * table beside the readings, recording events, and reading them back with queryAlarmEvents, newest
 * first, by tag uid and time span. Writes with no table, a wrong-shaped table or no file return
 * false and change nothing. A write blocked by another program's lock returns false at once and is
 * held, then goes in ahead of the next event once the lock is gone. An older journal without
 * Comment still reads and verifies.
 */
#include "datalog/AlarmJournal.h"
#include "datalog/DataLog.h"
#include "datalog/LogChain.h"
#include "datalog/SqliteDb.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariant>
#include <gtest/gtest.h>

namespace plova {
namespace {

using Mode = SqliteDb::Mode;

// The schema text of every table and index, to see what the journal touches.
QString schemaOf(const QString &path, const QString &table)
{
    // Joins the CREATE text of the table and of every index on it, so any change to either shows
    // as a different string.
    const SqliteDb reader(path, Mode::ReadOnly);
    SqliteStatement query(reader, "SELECT group_concat(sql, ';') FROM sqlite_master WHERE tbl_name = ?");
    query.bind(1, table.toUtf8());
    return query.step() == SQLITE_ROW ? QString::fromUtf8(query.valueText(0)) : QStringLiteral("missing");
}

QString storedTimes(const QString &path)
{
    QStringList times;
    // Each stored EventTime text, in the order the events were recorded.
    for (const QStringList &row :
         test::sqlRows(path, QStringLiteral("SELECT EventTime FROM AlarmEvent ORDER BY EventNo"))
             .value_or(QList<QStringList>()))
        times << row[0];
    return times.join(QLatin1Char(' '));
}

// Fills every field, with the name empty whenever the uid is, so tests vary only kind, uid, time
// and value.
AlarmEvent event(AlarmKind kind, const QString &uid, const QDateTime &time, std::optional<double> value = 31.25)
{
    AlarmEvent e;
    e.time = time;
    e.uid = uid;
    e.name = uid.isEmpty() ? QString() : QStringLiteral("Freezer, left"); // commas are plain text here
    e.kind = kind;
    e.quantity = AlarmQuantity::Temperature;
    e.bound = AlarmBound::High;
    e.value = value;
    e.limit = 30;
    e.operatorName = QStringLiteral("anna");
    return e;
}

class AlarmJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh folder holding a data log with its readings table; each test
        // creates the alarm table itself.
        path = test::freshFolder(QStringLiteral("log")) + QStringLiteral("/ORMX530.db");
        DataLog(path).createIfMissing();
    }
    QString path;
    // t0 has a one-hour UTC offset, which both the stored text and the read-back times must keep.
    const QDateTime t0{QDate(2024, 3, 5), QTime(10, 0, 0), QTimeZone(3600)};
};

TEST_F(AlarmJournalTest, TableJoinsTheDataLogWithoutTouchingTheReadings)
{
    const QString readings = schemaOf(path, QStringLiteral("RFIDIOData"));
    DataLog log(path);
    ASSERT_TRUE(log.openAppend());
    log.append(LogRecord{"Freezer", "0123456789ABCDEF", QDate(2024, 3, 5), "10:00:00", 25, 0, 1});
    log.closeAppend();

    EXPECT_TRUE(AlarmJournal::createTableIfMissing(path));
    // A second call finds the table already there and still returns true.
    EXPECT_TRUE(AlarmJournal::createTableIfMissing(path)) << "a second call finds it there";
    // The readings table's schema text must be the same as before the alarm table was added.
    EXPECT_EQ(schemaOf(path, QStringLiteral("RFIDIOData")), readings);
    EXPECT_NE(schemaOf(path, QStringLiteral("AlarmEvent")), "missing");

    const QString missing = test::freshFolder() + QStringLiteral("/none.db");
    EXPECT_FALSE(AlarmJournal::createTableIfMissing(missing));
    EXPECT_FALSE(QFile::exists(missing)) << "never creates the file";
}

TEST_F(AlarmJournalTest, EventsComeBackNewestFirstPerTagOrAllWithTheirOffsets)
{
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    AlarmJournal journal(path);
    // This is one minute after t0, written with offset zero. The query must place it by instant,
    // between t0 and t0 plus 120 s, whatever its text says.
    const QDateTime utc = t0.toUTC().addSecs(60); // the same clock, another offset
    ASSERT_TRUE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0)));
    ASSERT_TRUE(journal.record(event(AlarmKind::Acknowledged, QString(), utc, std::nullopt)));
    ASSERT_TRUE(journal.record(event(AlarmKind::Cleared, "E004000000000001", t0.addSecs(120), 29.5)));
    ASSERT_TRUE(journal.record(event(AlarmKind::Raised, "E004000000000002", t0.addDays(2))));

    EXPECT_EQ(storedTimes(path), "2024-03-05T10:00:00+01:00 2024-03-05T09:01:00+00:00 2024-03-05T10:02:00+01:00 "
                                 "2024-03-07T10:00:00+01:00");

    // The span from t0 to one day later leaves out the event two days on. The three left come
    // newest first.
    const QList<AlarmEvent> all = queryAlarmEvents(path, {QString(), t0, t0.addDays(1)});
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].kind, AlarmKind::Cleared);
    EXPECT_EQ(all[0].value, 29.5);
    EXPECT_EQ(all[1].kind, AlarmKind::Acknowledged);
    EXPECT_FALSE(all[1].value.has_value()) << "none stays none";
    EXPECT_EQ(all[1].limit, 30);
    EXPECT_EQ(all[1].time, utc);
    EXPECT_EQ(all[2].kind, AlarmKind::Raised);
    EXPECT_EQ(all[2].name, "Freezer, left");
    EXPECT_EQ(all[2].operatorName, "anna");
    EXPECT_EQ(all[2].quantity, AlarmQuantity::Temperature);
    EXPECT_EQ(all[2].bound, AlarmBound::High);
    EXPECT_EQ(all[2].time.offsetFromUtc(), 3600);

    const QList<AlarmEvent> one = queryAlarmEvents(path, {"E004000000000002", t0, t0.addDays(3)});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].time, t0.addDays(2));
}

TEST_F(AlarmJournalTest, WritesThatCannotHappenReportFalseAndLeaveTheFileAlone)
{
    // No table.
    AlarmJournal journal(path);
    EXPECT_FALSE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0)));
    // A table of that name that is something else.
    {
        SqliteDb writer(path, Mode::ReadWrite);
        ASSERT_TRUE(writer.exec(QStringLiteral("CREATE TABLE AlarmEvent (Other TEXT)")));
    }
    // A table named AlarmEvent without the journal's columns makes creation report false rather
    // than accept it.
    EXPECT_FALSE(AlarmJournal::createTableIfMissing(path));
    EXPECT_FALSE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0)));
    EXPECT_TRUE(queryAlarmEvents(path, {QString(), t0, t0.addDays(1)}).isEmpty());
    // No file at all.
    AlarmJournal nowhere(test::freshFolder() + QStringLiteral("/none.db"));
    EXPECT_FALSE(nowhere.record(event(AlarmKind::Raised, "E004000000000001", t0)));
    EXPECT_TRUE(queryAlarmEvents(test::freshFolder() + QStringLiteral("/none.db"), {QString(), t0, t0}).isEmpty());
}

TEST_F(AlarmJournalTest, EventsWaitOutALockAnotherProgramHoldsAndGoInInOrder)
{
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    AlarmJournal journal(path);
    ASSERT_TRUE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0)));
    {
        SqliteDb other(path, Mode::ReadWrite);
        // BEGIN IMMEDIATE takes the write lock and keeps it until COMMIT, so both journal writes
        // in between are blocked.
        ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(journal.record(event(AlarmKind::Acknowledged, QString(), t0.addSecs(1))));
        EXPECT_FALSE(journal.record(event(AlarmKind::Cleared, "E004000000000001", t0.addSecs(2))));
        // Both refusals together must take under a second, so neither write waits long for the
        // lock.
        EXPECT_LT(took.elapsed(), 1000) << "the lock is not waited for";
        // The two refused events are held rather than lost.
        EXPECT_EQ(journal.waiting(), 2);
        ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));
    }
    // Once the lock is gone, this record writes the two held events first and then its own,
    // leaving none waiting.
    EXPECT_TRUE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0.addSecs(3))));
    EXPECT_EQ(journal.waiting(), 0);
    QStringList kinds;
    for (const AlarmEvent &e : queryAlarmEvents(path, {QString(), t0, t0.addSecs(10)}))
        kinds.prepend(alarmKindText(e.kind));
    EXPECT_EQ(kinds, (QStringList{"raised", "acknowledged", "cleared", "raised"}));
}

// A journal written before acknowledgements had comments: it reads and
// verifies as it is, even read-only, and gains the column when a program
// opens it, its old rows still intact and a comment chained like the rest.
TEST_F(AlarmJournalTest, AJournalFromBeforeCommentsReadsVerifiesAndGainsThem)
{
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    {
        AlarmJournal journal(path);
        ASSERT_TRUE(journal.record(event(AlarmKind::Raised, "E004000000000001", t0)));
        ASSERT_TRUE(journal.record(event(AlarmKind::Acknowledged, "E004000000000001", t0.addSecs(60))));
    }
    {
        SqliteDb writer(path, Mode::ReadWrite);
        // Dropping Comment gives the file the older journal's shape.
        ASSERT_TRUE(writer.exec(QStringLiteral("ALTER TABLE AlarmEvent DROP COLUMN Comment")));
    }
    // With write permission taken away, reading and verifying must still work.
    QFile::setPermissions(path, QFile::ReadOwner);
    EXPECT_EQ(queryAlarmEvents(path, {QString(), t0, t0.addSecs(60)}).size(), 2);
    EXPECT_TRUE(queryAlarmEvents(path, {QString(), t0, t0.addSecs(60)}).value(0).comment.isEmpty());
    // The summary counts 0 readings and 2 alarm rows; only its first 28 characters are compared.
    EXPECT_EQ(verifyChain(path).text().left(28), "intact: 0 readings, 2 alarm ");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // Creating again on the old table adds the Comment column and keeps both rows.
    ASSERT_TRUE(AlarmJournal::createTableIfMissing(path));
    AlarmEvent acknowledged = event(AlarmKind::Acknowledged, "E004000000000001", t0.addSecs(120));
    acknowledged.comment = QStringLiteral("door left open, closed it");
    AlarmJournal journal(path);
    ASSERT_TRUE(journal.record(acknowledged));
    EXPECT_EQ(queryAlarmEvents(path, {QString(), t0, t0.addSecs(120)}).value(0).comment, "door left open, closed it");
    EXPECT_EQ(verifyChain(path).text().left(28), "intact: 0 readings, 3 alarm ");

    {
        SqliteDb editor(path, Mode::ReadWrite);
        // Editing a chained comment afterwards must make verification report the change, naming
        // row 3.
        ASSERT_TRUE(editor.exec(QStringLiteral("UPDATE AlarmEvent SET Comment = 'checked' WHERE EventNo = 3")));
    }
    const ChainVerdict verdict = verifyChain(path);
    EXPECT_EQ(verdict.outcome, ChainVerdict::Outcome::Changed);
    EXPECT_EQ(verdict.rowNo, 3);
}

} // namespace
} // namespace plova
