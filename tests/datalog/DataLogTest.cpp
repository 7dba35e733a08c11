/*
 * Tests DataLog, which appends readings to the RFIDIOData table of an SQLite file. The tests use
 * real files, forked processes and a second connection holding a write lock. createIfMissing
 * builds the file in WAL mode with a fixed set of columns and an index. openAppend, append and
 * closeAppend then write rows. A file without the table, or one that is write-protected, is
 * refused with a reason and left byte for byte as it was. Under another program's lock, readings
 * queue in a bounded backlog and are later written in order. Readings that cannot wait, because
 * the backlog is full or the lock outlasts a close, are counted as dropped.
 */
#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/AsUnprivilegedUser.h"
#include "support/FakePump.h"
#include "support/ForkedTogether.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plova {
namespace {

using Mode = SqliteDb::Mode;

// Every record shares name, uid and date, so rows differ only by time, the two measurements and
// the kind.
LogRecord record(const QString &time, double temperature, double humidity = 0, int kind = 1)
{
    return {QStringLiteral("Freezer A"),
            QStringLiteral("0123456789ABCDEF"),
            QDate(2024, 3, 5),
            time,
            temperature,
            humidity,
            kind};
}

// Every row as text, in DataNo order, read through a connection of its own.
QStringList rowsOf(const QString &path)
{
    // typeof(IODate) shows the storage class SQLite gave the date, so the rows also prove it went
    // in as text.
    const auto found =
        test::sqlRows(path, QStringLiteral("SELECT RFIDName, RFIDUid, IODate, typeof(IODate), IOTime,"
                                           " No1, No2, No3, No4, IOStatus FROM RFIDIOData ORDER BY DataNo"));
    if (!found)
        return {QStringLiteral("query failed")};
    QStringList rows;
    for (const QStringList &values : *found) {
        QStringList fields;
        for (const QString &value : values)
            fields << (value.isNull() ? QStringLiteral("NULL") : value);
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

bool hasTable(const QString &path)
{
    const auto found = test::sqlRows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'RFIDIOData'"));
    return found && !found->isEmpty();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the word missing, so a before-and-after comparison
    // also notices a file that appears.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

class DataLogTest : public ::testing::Test
{
protected:
    QString folder = test::freshFolder(QStringLiteral("datalog"));
    QString path = folder + QStringLiteral("/ORMX530.db");
};

TEST_F(DataLogTest, FreshFileHasExactlyTheColumnsTheIndexAndNothingElse)
{
    DataLog log(path);
    EXPECT_FALSE(log.exists());
    log.createIfMissing();
    ASSERT_TRUE(log.exists());
    // Only the database is in the folder; no -wal or -shm file stays behind after creation.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("ORMX530.db")});

    const SqliteDb reader(path, Mode::ReadOnly);
    const auto info = test::sqlRows(reader, QStringLiteral("PRAGMA table_info(RFIDIOData)"));
    ASSERT_TRUE(info);
    QStringList columns;
    for (const QStringList &column : *info)
        columns << QStringLiteral("%1 %2 %3 %4").arg(column[1], column[2], column[4], column[5]);
    const QStringList expected{"DataNo INTEGER  1",      "RFIDName VARCHAR(50)  0", "RFIDUid VARCHAR(30)  0",
                               "IODate DATETIME  0",     "IOTime VARCHAR(20)  0",   "No1 VARCHAR(20) '' 0",
                               "No2 VARCHAR(20) '' 0",   "No3 VARCHAR(20) '' 0",    "No4 VARCHAR(20) '' 0",
                               "IOStatus SMALLINT '0' 0"};
    EXPECT_EQ(columns, expected);

    const auto index = test::sqlRows(reader, QStringLiteral("PRAGMA index_info(RFIDIODataUidTime)"));
    ASSERT_TRUE(index);
    QStringList indexed;
    for (const QStringList &column : *index)
        indexed << column[2];
    EXPECT_EQ(indexed, (QStringList{"RFIDUid", "IODate", "IOTime"}));

    const auto journal = test::sqlRows(reader, QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(journal && !journal->isEmpty());
    // WAL journaling is what lets the next test keep a reader mid-result while the appender
    // writes.
    EXPECT_EQ(journal->front().front(), QStringLiteral("wal"));
}

TEST_F(DataLogTest, AppendsWhileASecondConnectionReads)
{
    DataLog log(path);
    log.createIfMissing();
    ASSERT_TRUE(log.openAppend());
    ASSERT_TRUE(log.isAppendOpen());
    log.append(record(QStringLiteral("08:30:00"), 25.5, 0, 1));

    // A reader in the middle of its result must not block the appender.
    const SqliteDb reader(path, Mode::ReadOnly);
    SqliteStatement open(reader, "SELECT RFIDUid FROM RFIDIOData");
    ASSERT_TRUE(open.isValid());
    // The reader has stepped onto a row, so its read stays open across the append that follows.
    ASSERT_EQ(open.step(), SQLITE_ROW);

    log.append(record(QStringLiteral("08:30:01"), -5, 61.25, 2));
    // Humidity 0 is stored as the text 0, while No3 and No4 keep their empty default. -5 and 61.25
    // come back in their shortest form.
    EXPECT_EQ(rowsOf(path), (QStringList{"Freezer A|0123456789ABCDEF|2024-03-05|text|08:30:00|25.5|0|||1",
                                         "Freezer A|0123456789ABCDEF|2024-03-05|text|08:30:01|-5|61.25|||2"}));
    // Ends the read before the appender closes.
    open.reset();
    log.closeAppend();
    EXPECT_FALSE(log.isAppendOpen());
}

TEST_F(DataLogTest, TwoReadingsInTheSameSecondAreTwoRows)
{
    DataLog log(path);
    log.createIfMissing();
    ASSERT_TRUE(log.openAppend());
    log.append(record(QStringLiteral("12:00:00"), 21));
    log.append(record(QStringLiteral("12:00:00"), 22));
    log.closeAppend();

    const auto rows =
        test::sqlRows(path, QStringLiteral("SELECT DataNo, IODate, IOTime, No1 FROM RFIDIOData ORDER BY DataNo"));
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->size(), 1);
    const qint64 first = rows->at(0)[0].toLongLong();
    EXPECT_EQ(rows->at(0)[3], QStringLiteral("21"));
    ASSERT_GE(rows->size(), 2);
    // DataNo keeps growing, so equal date and time never merge two readings into one.
    EXPECT_GT(rows->at(1)[0].toLongLong(), first);
    EXPECT_EQ(rows->at(1)[1], QStringLiteral("2024-03-05"));
    EXPECT_EQ(rows->at(1)[2], QStringLiteral("12:00:00"));
    EXPECT_EQ(rows->at(1)[3], QStringLiteral("22"));
    EXPECT_EQ(rows->size(), 2);
}

TEST_F(DataLogTest, AppendedRowsSurviveACrashOfTheAppender)
{
    DataLog log(path);
    log.createIfMissing();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataLog appender(path);
        if (!appender.openAppend())
            _exit(3);
        for (int i = 0; i < 3; ++i)
            appender.append(record(QStringLiteral("10:00:0%1").arg(i), 20 + i));
        // _exit skips destructors and exit handlers, so nothing closes the database. Each append
        // must already be committed when it returns.
        _exit(0); // no CloseAppend, no destructors: as if the program died
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rowsOf(path).size(), 3);
}

// Programs starting together on a missing log each build one: whichever
// publishes first wins, and none may replace a log another already writes to.
TEST_F(DataLogTest, ProgramsCreatingTheLogTogetherKeepEveryRow)
{
    constexpr int kPrograms = 4;
    for (int round = 0; round < 25; ++round) {
        // Programs closing at the same moment may each see the other and
        // leave the -wal behind; the next round's log must not start from it.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        // Each of the four children creates the log, appends one reading and closes. Exit 3 means
        // opening failed, and exit 4 means its reading was dropped.
        const std::vector<int> statuses = test::forkedTogether(kPrograms, [this](int i) {
            DataLog log(path);
            log.createIfMissing();
            if (!log.openAppend())
                return 3;
            log.append(record(QStringLiteral("10:00:0%1").arg(i), i));
            log.closeAppend();
            return log.backlog().dropped == 0 ? 0 : 4;
        });
        EXPECT_EQ(statuses, std::vector<int>(kPrograms, 0)) << "round " << round;
        // Every program's row must be present, so no program replaced a file another had already
        // written to.
        ASSERT_EQ(rowsOf(path).size(), kPrograms) << "round " << round;
    }
}

TEST_F(DataLogTest, DeleteAllEmptiesTheTableAndNeverCreatesAFile)
{
    DataLog log(path);
    // On a missing file there is nothing to delete; this succeeds without creating the file.
    EXPECT_TRUE(log.deleteAll());
    EXPECT_FALSE(log.exists());

    log.createIfMissing();
    EXPECT_TRUE(log.deleteAll());
    EXPECT_TRUE(rowsOf(path).isEmpty());
    EXPECT_TRUE(hasTable(path));

    ASSERT_TRUE(log.openAppend());
    log.append(record(QStringLiteral("09:00:00"), 1));
    log.append(record(QStringLiteral("09:00:01"), 2));
    log.closeAppend();
    ASSERT_EQ(rowsOf(path).size(), 2);
    {
        // Not committed: as if it never began.
        const auto deletion = log.beginDeleteAll();
        EXPECT_TRUE(deletion->failure().isEmpty());
    }
    ASSERT_EQ(rowsOf(path).size(), 2);
    EXPECT_TRUE(log.deleteAll());
    EXPECT_TRUE(rowsOf(path).isEmpty());
    EXPECT_TRUE(hasTable(path));
}

TEST_F(DataLogTest, MissingFileLeavesTheCursorClosedAndCreatesNothing)
{
    DataLog log(path);
    // A missing file is no error for openAppend, but no cursor opens, and the append that follows
    // writes nothing and creates nothing.
    EXPECT_TRUE(log.openAppend());
    EXPECT_FALSE(log.isAppendOpen());
    log.append(record(QStringLiteral("09:00:00"), 1));
    EXPECT_FALSE(log.exists());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(DataLogTest, FileWithoutTheTableFailsToOpenAndIsNeverRepaired)
{
    const struct
    {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"database with another table",
         [&] {
             const SqliteDb other(path, Mode::Create);
             other.exec(QStringLiteral("CREATE TABLE Other (x INTEGER)"));
         }},
        {"empty file",
         [&] {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
         }},
        {"not a database",
         [&] {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(4096, 'x'));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        // Each case builds a different file in place. createIfMissing must not repair it, and
        // every write must fail with a reason while leaving the bytes untouched.
        c.make();
        const QByteArray before = contentsOf(path);

        DataLog log(path);
        log.createIfMissing();
        EXPECT_FALSE(log.openAppend());
        EXPECT_FALSE(log.isAppendOpen());
        log.append(record(QStringLiteral("09:00:00"), 1));
        QString reason;
        EXPECT_FALSE(log.deleteAll(&reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(contentsOf(path), before);
    }
}

// Another program holding a write transaction, as sqlite3 or a backup tool
// would.
class DataLogLockTest : public DataLogTest
{
protected:
    void SetUp() override
    {
        DataLog(path).createIfMissing();
        // holder is a second connection whose open transaction holds the write lock until
        // release().
        holder = std::make_unique<SqliteDb>(path, Mode::ReadWrite);
        ASSERT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
        // The insert makes the transaction a real write; its row, with time x, comes first once
        // committed.
        ASSERT_TRUE(holder->exec(QStringLiteral("INSERT INTO RFIDIOData (RFIDName, IOTime) VALUES ('other', 'x')")));
    }
    void release() { ASSERT_TRUE(holder->exec(QStringLiteral("COMMIT"))); }

    // rowTime(7) gives 10:00:07, with the second padded to two digits.
    static QString rowTime(int second) { return QStringLiteral("10:00:%1").arg(second, 2, 10, QLatin1Char('0')); }
    static QStringList times(const QStringList &rows)
    {
        QStringList result;
        for (const QString &row : rows)
            result << row.section(QLatin1Char('|'), 4, 4);
        return result;
    }

    std::unique_ptr<SqliteDb> holder;
};

TEST_F(DataLogLockTest, ReadingsWaitWithoutBlockingAndAreWrittenInOrderOnceTheLockGoes)
{
    DataLog log(path);
    ASSERT_TRUE(log.openAppend()); // a lock is no reason to refuse
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < 3; ++s)
        log.append(record(rowTime(s), s));
    // Far below SQLite's usual 5 s wait for each of them.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_EQ(log.backlog().waiting, 3);
    EXPECT_TRUE(log.backlog().busy);
    EXPECT_EQ(log.backlog().dropped, 0);

    release();
    // writeWaiting flushes the queue after the lock has gone, so the next append lands after the
    // three held readings.
    log.writeWaiting();
    log.append(record(rowTime(3), 3));
    EXPECT_EQ(times(rowsOf(path)), (QStringList{"x", "10:00:00", "10:00:01", "10:00:02", "10:00:03"}));
    // A default LogBacklog means nothing waiting, nothing dropped and not busy.
    EXPECT_EQ(log.backlog(), LogBacklog());
}

TEST_F(DataLogLockTest, AShortLockIsWaitedOutOnTheLoopsClockAndALongOneOnlyOnce)
{
    test::FakePump pump;
    DataLog log(path);
    // The log's waits now advance only the fake clock, and the release scheduled at 12 ms fires
    // during one of them.
    log.setWait([&pump](int ms) { pump.sleep(ms); });
    ASSERT_TRUE(log.openAppend());
    // Another writer's transaction of 12 ms: the reading goes in once it ends.
    pump.after(12, [this] { release(); });
    log.append(record(rowTime(0), 0));
    EXPECT_EQ(log.backlog(), LogBacklog());
    // The lock ends at 12 ms but the clock reads 15, so the wait moves in steps and notices the
    // release at the first step after it.
    EXPECT_EQ(pump.now(), 15) << "waited in steps until the lock went";
    EXPECT_EQ(times(rowsOf(path)), (QStringList{"x", "10:00:00"}));

    // A lock that outlasts the wait: the reading waits, and the next one
    // does not wait again while the lock is known to be there.
    ASSERT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
    log.append(record(rowTime(1), 1));
    // A lock that outlasts the wait costs kBusyWaitMs exactly once.
    EXPECT_EQ(pump.now(), 15 + DataLog::kBusyWaitMs);
    EXPECT_TRUE(log.backlog().busy);
    log.append(record(rowTime(2), 2));
    // The clock has not moved: with busy set, the second reading queues without waiting.
    EXPECT_EQ(pump.now(), 15 + DataLog::kBusyWaitMs);
    EXPECT_EQ(log.backlog().waiting, 2);
    release();
    log.writeWaiting();
    EXPECT_EQ(log.backlog(), LogBacklog());
    EXPECT_EQ(times(rowsOf(path)), (QStringList{"x", "10:00:00", "10:00:01", "10:00:02"}));
}

TEST_F(DataLogLockTest, ALongLockKeepsTheNewestAndCountsTheOldestDropped)
{
    // The second argument caps the backlog at 5, so of 8 readings the 3 oldest are dropped.
    DataLog log(path, 5);
    ASSERT_TRUE(log.openAppend());
    for (int s = 0; s < 8; ++s)
        log.append(record(rowTime(s), s));
    EXPECT_EQ(log.backlog().waiting, 5);
    EXPECT_EQ(log.backlog().dropped, 3);

    release();
    log.writeWaiting();
    // After the flush the dropped count stays at 3, so the loss is still reported.
    EXPECT_EQ(times(rowsOf(path)), (QStringList{"x", "10:00:03", "10:00:04", "10:00:05", "10:00:06", "10:00:07"}));
    EXPECT_EQ(log.backlog().waiting, 0);
    EXPECT_EQ(log.backlog().dropped, 3);
}

TEST_F(DataLogLockTest, ClosingWritesWhatWaitsOrCountsItWhenTheLockStays)
{
    DataLog log(path);
    ASSERT_TRUE(log.openAppend());
    log.append(record(rowTime(0), 0));
    log.append(record(rowTime(1), 1));
    log.closeAppend(); // the lock outlasts the close's wait
    // Both waiting readings were still blocked when the close gave up, so they count as dropped
    // rather than waiting.
    EXPECT_EQ(log.backlog().dropped, 2);
    release();
    EXPECT_EQ(times(rowsOf(path)), QStringList{"x"});

    ASSERT_TRUE(log.openAppend());
    // Opening again starts with an empty backlog.
    EXPECT_EQ(log.backlog(), LogBacklog());
    ASSERT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE")));
    log.append(record(rowTime(2), 2));
    release();
    // With the lock gone before the close, closing writes the waiting reading and drops nothing.
    log.closeAppend();
    EXPECT_EQ(times(rowsOf(path)), (QStringList{"x", "10:00:02"}));
    EXPECT_EQ(log.backlog().dropped, 0);
}

TEST_F(DataLogLockTest, DeletionRefusedWhileAnotherProgramWritesSaysSoAndKeepsEveryRow)
{
    {
        // beginDeleteAll on a locked file still returns an object. Its commit fails, reports busy
        // and gives a reason.
        const auto deletion = DataLog(path).beginDeleteAll();
        EXPECT_FALSE(deletion->commit());
        EXPECT_TRUE(deletion->busy());
        EXPECT_FALSE(deletion->failure().isEmpty());
    }
    release();
    // The refused deletion removed nothing; the other program's row is still there.
    EXPECT_EQ(times(rowsOf(path)), QStringList{"x"});
    EXPECT_TRUE(DataLog(path).deleteAll());
    EXPECT_TRUE(rowsOf(path).isEmpty());
}

// As an ordinary user: root writes whatever the mode says.
TEST_F(DataLogTest, WriteProtectedFileIsRefusedWithTheReasonAndLeftAsItWas)
{
    {
        DataLog log(path);
        log.createIfMissing();
        ASSERT_TRUE(log.openAppend());
        log.append(record(QStringLiteral("08:00:00"), 20));
    }
    const QByteArray before = contentsOf(path);
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Everyone may read the file and no one may write it.
    ASSERT_TRUE(QFile::setPermissions(path, everyone));
    // The folder stays writable, for everyone.
    ASSERT_TRUE(QFile::setPermissions(folder, everyone | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // The test home is opened to others too, so the unprivileged user can reach the folder inside
    // it.
    ASSERT_TRUE(QFile::setPermissions(test::testHome(), everyone | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                            | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    {
        test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        ASSERT_TRUE(hasTable(path)); // readable: only writing is refused
        DataLog log(path);
        QString reason;
        EXPECT_FALSE(log.openAppend(&reason));
        // The reason is this exact text for a write-protected file.
        EXPECT_EQ(reason, QStringLiteral("the file is write-protected"));
        EXPECT_FALSE(log.isAppendOpen());
        log.append(record(QStringLiteral("08:00:01"), 21));
    }
    // Neither the refused open nor the append changed a byte.
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(rowsOf(path).size(), 1);
}

TEST_F(DataLogTest, DeletedFileIsCreatedAgain)
{
    DataLog log(path);
    log.createIfMissing();
    ASSERT_TRUE(log.openAppend());
    log.append(record(QStringLiteral("09:00:00"), 1));
    log.closeAppend();

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(log.exists());
    // createIfMissing finds the file gone and builds a new, empty one at the same path.
    log.createIfMissing();
    ASSERT_TRUE(log.exists());
    EXPECT_TRUE(rowsOf(path).isEmpty());
    ASSERT_TRUE(log.openAppend());
    log.append(record(QStringLiteral("09:00:01"), 2));
    log.closeAppend();
    EXPECT_EQ(rowsOf(path).size(), 1);
}

TEST(DataLogNumberText, ShortestTextWithAPointWhateverTheLocale)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {25.5, "25.5"},     {0, "0"},
        {-0.0, "0"},        {-5, "-5"},
        {23.44, "23.44"},   {0.1 + 0.2, "0.3"},
        {100, "100"},       {-12.25, "-12.25"},
        {1234.5, "1234.5"}, {123456.789012345, "123456.789012345"},
        {0.01, "0.01"},
    };
    const QLocale before;
    // The German locale writes numbers with a decimal comma, so these cases show that numberText
    // ignores the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &c : cases)
        EXPECT_EQ(DataLog::numberText(c.value), QLatin1String(c.text)) << c.value;
    // Restores the default so later tests see the locale they started with.
    QLocale::setDefault(before);
}

} // namespace
} // namespace plova
