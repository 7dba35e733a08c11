/*
 * Tests for reading the data log: loadTagList lists tags, queryRange returns a LogRange of rows,
 * and there are text and axis helpers, LocalClock and decimate. The fixture creates the log and
 * opens its append cursor in SetUp. Rows added with add go through that cursor and are read back
 * through the queries' own connections while it stays open. addRaw and direct SqliteDb statements
 * write rows the program would not write. openFilesBelow counts this process's descriptors, which
 * lets a test check that the queries close every connection they open.
 */
#include "datalog/LogQueries.h"
#include "datalog/DataLog.h"
#include "datalog/Decimate.h"
#include "datalog/SqliteDb.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>
#include <gtest/gtest.h>

namespace plova {
namespace {

// Three consecutive days, and two UIDs that sort kUid before kOther.
const QDate kDay1(2024, 3, 5), kDay2(2024, 3, 6), kDay3(2024, 3, 7);
const QString kUid = QStringLiteral("E004010000001111");
const QString kOther = QStringLiteral("E004010000002222");

// How many files below the folder this process holds open, leaving out
// those of the data log `held`: while another connection of the process holds
// its locks, SQLite keeps a closed reader's descriptor of that file open.
int openFilesBelow(const QString &folder, const QString &held)
{
    // The paths are canonical so that they compare equal to the /proc link targets even through
    // symlinks. The trailing '/' keeps a folder that merely shares a name prefix from matching.
    const QString below = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    // This is a prefix, so the held log's companion files, whose names begin with it, are also
    // left out. held must exist: otherwise its canonical path is empty, every target starts with
    // it, and nothing is counted.
    const QString heldFiles = QFileInfo(held).canonicalFilePath();
    int open = 0;
    // Every entry of /proc/self/fd is a symlink to what the descriptor holds open. This relies on
    // a Linux /proc.
    for (const QFileInfo &descriptor :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = descriptor.symLinkTarget();
        open += target.startsWith(below) && !target.startsWith(heldFiles) ? 1 : 0;
    }
    return open;
}

class LogQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts with an existing, empty log and an open append cursor. Queries
        // therefore always run while another connection holds the file.
        log.createIfMissing();
        ASSERT_TRUE(log.openAppend());
    }

    void add(const QString &uid, QDate date, const char *time, double temperature, double humidity = 50,
             const QString &name = QStringLiteral("Freezer"))
    {
        // Every reading added this way has status 2.
        log.append({name, uid, date, QString::fromLatin1(time), temperature, humidity, 2});
    }

    // Rows the program itself would never write.
    void addRaw(const QString &date, const QString &time, const QString &no1, const QString &no2)
    {
        // A second, read-write connection of its own writes the row, bypassing the appender.
        const SqliteDb writer(path, SqliteDb::Mode::ReadWrite);
        SqliteStatement insert(writer, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2)"
                                       " VALUES ('Freezer', ?, ?, ?, ?, ?)");
        int index = 0;
        // The values are bound in the order of the placeholders. Indices start at 1, hence the
        // pre-increment.
        for (const QString *value : {&kUid, &date, &time, &no1, &no2})
            insert.bindText(++index, *value);
        ASSERT_TRUE(insert.run());
    }

    static QStringList rowsOf(const LogRange &range)
    {
        QStringList rows;
        for (qsizetype i = 0; i < range.size(); ++i)
            rows << range.date(i).toString(Qt::ISODate) + QLatin1Char(' ') + QString::fromUtf8(range.time(i))
                        + QLatin1Char(' ') + QString::fromUtf8(range.no1(i));
        return rows;
    }

    // path is declared before log, so it is initialized first, as log{path} needs.
    QString path = test::freshFolder(QStringLiteral("queries")) + QStringLiteral("/ORMX530.db");
    DataLog log{path};
};

TEST_F(LogQueriesTest, EmptyMissingOrTablelessLogGivesNothing)
{
    // The fixture's own log is excluded, since its open cursor holds descriptors throughout.
    const int openBefore = openFilesBelow(test::testHome(), path);
    const RangeRequest all{kUid, kDay1, kDay3, QStringLiteral("00:00"), QStringLiteral("23:59")};
    // The log has its table but no rows, so the lists come back empty.
    EXPECT_TRUE(loadTagList(path).isEmpty());
    EXPECT_TRUE(queryRange(path, all).isEmpty());

    const QString missing = test::freshFolder(QStringLiteral("missing")) + QStringLiteral("/ORMX530.db");
    EXPECT_TRUE(loadTagList(missing).isEmpty());
    EXPECT_TRUE(queryRange(missing, all).isEmpty());
    // Querying a missing log must not create it.
    EXPECT_FALSE(QFile::exists(missing));

    const QString tableless = test::freshFolder(QStringLiteral("tableless")) + QStringLiteral("/ORMX530.db");
    {
        SqliteDb other(tableless, SqliteDb::Mode::Create);
        other.exec(QStringLiteral("CREATE TABLE Other (x INTEGER)"));
    }
    EXPECT_TRUE(loadTagList(tableless).isEmpty());
    EXPECT_TRUE(queryRange(tableless, all).isEmpty());
    // Every connection the queries opened is closed again.
    EXPECT_EQ(openFilesBelow(test::testHome(), path), openBefore);
}

TEST_F(LogQueriesTest, TagListHasEachUidOnceNamedAfterItsLatestRow)
{
    add(kOther, kDay1, "08:00:00", 20, 50, QStringLiteral("Cold room"));
    add(kUid, kDay1, "08:00:01", 20, 50, QStringLiteral("Old name"));
    add(kOther, kDay1, "08:00:02", 20, 50, QStringLiteral("Cold room"));
    // Written later but dated earlier: the latest row is the last appended.
    add(kUid, kDay1, "07:00:00", 20, 50, QStringLiteral("New name"));
    const QList<TagListEntry> expected{{QStringLiteral("New name"), kUid}, {QStringLiteral("Cold room"), kOther}};
    // The list is ordered by UID text. Each UID is named after its last appended row, not after
    // its latest time.
    EXPECT_EQ(loadTagList(path), expected);
}

// Tags not heard for a long while, behind more rows than the list reads
// from the end of the log, and UIDs that are no text or no value.
TEST_F(LogQueriesTest, TagListNamesTagsNotHeardLately)
{
    // The append cursor is closed before this connection writes.
    log.closeAppend();
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    // One transaction around the 120000 inserts.
    ASSERT_TRUE(db.exec("BEGIN"));
    SqliteStatement insert(db, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime) VALUES (?1, ?2, ?3, ?4)");
    const auto row = [&](const char *name, const char *uid, const char *time) {
        insert.bind(1, name);
        insert.bind(2, uid);
        insert.bind(3, "2024-03-05");
        insert.bind(4, time);
        EXPECT_TRUE(insert.stepDone());
        // The statement is reset after each step so it can be bound and run again.
        insert.reset();
    };
    row("Old name", "E004010000000001", "08:00:00");
    row("New name", "E004010000000001", "07:00:00"); // the latest row, dated earlier
    row("Blast chiller", "E004010000000003", "09:00:00");
    for (int i = 0; i < 120000; ++i)
        row("Cold room", "E004010000000002", "10:00:00");
    // An integer UID is listed as the text "77". The NULL one is left out of the list.
    ASSERT_TRUE(db.exec("INSERT INTO RFIDIOData (RFIDName, RFIDUid) VALUES ('Numbered', 77), ('Nobody', NULL)"));
    ASSERT_TRUE(db.exec("COMMIT"));
    // Ordered by UID text: "77" sorts before every "E004…".
    const QList<TagListEntry> expected{{QStringLiteral("Numbered"), QStringLiteral("77")},
                                       {QStringLiteral("New name"), QStringLiteral("E004010000000001")},
                                       {QStringLiteral("Cold room"), QStringLiteral("E004010000000002")},
                                       {QStringLiteral("Blast chiller"), QStringLiteral("E004010000000003")}};
    EXPECT_EQ(loadTagList(path), expected);
}

TEST_F(LogQueriesTest, RangeTakesWholeDaysBetweenAndMinutesAtTheEnds)
{
    add(kUid, kDay1, "08:29:59", 1);
    add(kUid, kDay1, "08:30:00", 2);
    add(kUid, kDay1, "23:59:59", 3);
    add(kOther, kDay2, "01:00:00", 99);
    add(kUid, kDay2, "00:00:00", 4);
    add(kUid, kDay2, "12:00:00", 5);
    add(kUid, kDay2, "12:00:00", 6);
    add(kUid, kDay3, "17:15:00", 7);
    add(kUid, kDay3, "17:15:59", 8);
    add(kUid, kDay3, "17:16:00", 9);
    // Appended last, read first: the range comes in time order.
    add(kUid, kDay1, "00:00:00", 0);

    // The first day starts at the start minute and the last day runs to the end of its end minute,
    // for example 17:15:59, while days in between are whole. Since the times are compared as text,
    // injected text only shifts a bound.
    const struct
    {
        const char *what;
        RangeRequest request;
        QStringList rows;
    } cases[] = {
        {"08:30 on day 1 to 17:15 on day 3",
         {kUid, kDay1, kDay3, "08:30", "17:15"},
         {"2024-03-05 08:30:00 2", "2024-03-05 23:59:59 3", "2024-03-06 00:00:00 4", "2024-03-06 12:00:00 5",
          "2024-03-06 12:00:00 6", "2024-03-07 17:15:00 7", "2024-03-07 17:15:59 8"}},
        {"one whole day, last minute included",
         {kUid, kDay1, kDay1, "00:00", "23:59"},
         {"2024-03-05 00:00:00 0", "2024-03-05 08:29:59 1", "2024-03-05 08:30:00 2", "2024-03-05 23:59:59 3"}},
        {"one day, both times apply", {kUid, kDay1, kDay1, " 08:30 ", "08:30"}, {"2024-03-05 08:30:00 2"}},
        {"start date after end date", {kUid, kDay2, kDay1, "00:00", "23:59"}, {}},
        {"another tag", {kOther, kDay1, kDay3, "00:00", "23:59"}, {"2024-03-06 01:00:00 99"}},
        {"quotes in the UID", {kUid + "' OR '1'='1", kDay1, kDay3, "00:00", "23:59"}, {}},
        // Compared as text, "08:30' OR '1'='1:00" lies between 08:29:59 and 08:30:00.
        {"quotes in a time text",
         {kUid, kDay3, kDay3, "17:15' OR '1'='1", "23:59"},
         {"2024-03-07 17:15:00 7", "2024-03-07 17:15:59 8", "2024-03-07 17:16:00 9"}},
        {"time text that ends the statement",
         {kUid, kDay1, kDay1, "00:00');DROP TABLE RFIDIOData;--", "23:59"},
         {"2024-03-05 00:00:00 0", "2024-03-05 08:29:59 1", "2024-03-05 08:30:00 2", "2024-03-05 23:59:59 3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(queryRange(path, c.request)), c.rows);
    }
    // Two tags remain, so the table survived the text that tried to drop it.
    EXPECT_EQ(loadTagList(path).size(), 2);
}

TEST_F(LogQueriesTest, UidWithAQuoteIsFoundExactly)
{
    const QString quoted = QStringLiteral("AB'CD");
    add(quoted, kDay1, "10:00:00", 11, 50, QStringLiteral("O'Brien's"));
    add(kUid, kDay1, "10:00:01", 12);
    // A UID and a name containing quotes come back exactly as written.
    EXPECT_EQ(loadTagList(path).first(), (TagListEntry{QStringLiteral("O'Brien's"), quoted}));
    EXPECT_EQ(rowsOf(queryRange(path, {quoted, kDay1, kDay1, "00:00", "23:59"})),
              QStringList{"2024-03-05 10:00:00 11"});
}

TEST_F(LogQueriesTest, ValuesExtremesAndTimePoints)
{
    add(kUid, kDay1, "10:00:00", -12.25, 0);
    add(kUid, kDay1, "10:00:01", -0.5, 0);
    // The raw rows carry a reading that is no number and an empty humidity. Both read as 0.
    addRaw(QStringLiteral("2024-03-05"), QStringLiteral("10:00:02"), QStringLiteral("n/a"), QString());
    // "10:0x:00" sorts after "10:00:02" as text, so it is the fourth row.
    addRaw(QStringLiteral("2024-03-05"), QStringLiteral("10:0x:00"), QStringLiteral("-3"), QStringLiteral("0"));

    // The bracketing timestamps show that the malformed row's time was taken during the query.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const LogRange range = queryRange(path, {kUid, kDay1, kDay1, "00:00", "23:59"});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(range.size(), 4);
    EXPECT_EQ(range.temperatures(), (std::vector<double>{-12.25, -0.5, 0, -3}));
    EXPECT_EQ(range.extremes().temperatureMin, -12.25);
    EXPECT_EQ(range.extremes().temperatureMax, 0); // "n/a" reads as 0
    EXPECT_EQ(range.extremes().humidityMin, 0);
    EXPECT_EQ(range.extremes().humidityMax, 0);
    // when() holds milliseconds since the epoch for the date and time, in the local zone.
    EXPECT_EQ(range.when()[0], double(QDateTime(kDay1, QTime(10, 0)).toMSecsSinceEpoch()));
    EXPECT_EQ(range.when()[1], double(QDateTime(kDay1, QTime(10, 0, 1)).toMSecsSinceEpoch()));
    // "10:0x:00" sorts into the range but is no time: the row is put at "now".
    EXPECT_GE(range.when()[3], double(before));
    EXPECT_LE(range.when()[3], double(after));
}

TEST(LogRangeTexts, ReadingValuesAxesAndTitles)
{
    const struct
    {
        const char *text;
        double value;
    } readings[] = {{"25.5", 25.5}, {"-5", -5}, {" 7 ", 7},   {"+3.25", 3.25}, {"", 0},
                    {"25,5", 0},    {"abc", 0}, {"1e2", 100}, {"inf", 0},      {"12abc", 0}};
    for (const auto &r : readings)
        EXPECT_EQ(LogRange::readingValue(r.text), r.value) << r.text;

    const struct
    {
        double minimum, maximum;
        int low, high;
    } axes[] = {{20.4, 25.5, 19, 27}, {20.5, 25.4, 19, 26}, {-12.25, 0, -13, 1}, {0, 0, -1, 1}, {-0.5, 0.49, -1, 1}};
    for (const auto &a : axes)
        EXPECT_EQ(valueAxisRange(a.minimum, a.maximum), std::make_pair(a.low, a.high)) << a.minimum << " " << a.maximum;

    const RangeRequest request{kUid, kDay1, kDay3, QStringLiteral("08:30"), QStringLiteral("17:15")};
    const QString range = rangeCaption(QStringLiteral("Freezer"), request);
    // Dates are written with slashes, and the two ends are joined by " ~ ".
    EXPECT_EQ(range, QStringLiteral("Freezer 2024/03/05 08:30 ~ 2024/03/07 17:15"));
    // The title adds the extremes in brackets after two spaces, and 0 is printed without decimals.
    EXPECT_EQ(chartTitle(range, -12.25, 0),
              QStringLiteral("Freezer 2024/03/05 08:30 ~ 2024/03/07 17:15  Min : [-12.25]  Max : [0]"));
}

TEST_F(LogQueriesTest, ReadsWhileTheAppendCursorIsOpen)
{
    add(kUid, kDay1, "10:00:00", 1);
    // Rows appended through the open cursor are visible to the query at once.
    EXPECT_EQ(queryRange(path, {kUid, kDay1, kDay1, "00:00", "23:59"}).size(), 1);
    add(kUid, kDay1, "10:00:01", 2);
    EXPECT_EQ(queryRange(path, {kUid, kDay1, kDay1, "00:00", "23:59"}).size(), 2);
    EXPECT_EQ(loadTagList(path).size(), 1);
    log.closeAppend();
    // With the appender gone, the read-only viewer still opens the file.
    EXPECT_EQ(queryRange(path, {kUid, kDay1, kDay1, "00:00", "23:59"}).size(), 2);
}

// The clock converts once per day but must give what a conversion of each
// time gives, on the days daylight saving starts and ends too (Lord Howe
// Island moves its clocks by half an hour).
TEST(LocalClockTest, EveryTimeAsQtConvertsIt)
{
    // The caller's TZ is saved and restored at the end. A null value means it was unset, as
    // opposed to empty.
    const QByteArray zone = qgetenv("TZ");
    const struct
    {
        const char *zone;
        QDate firstDay;
    } cases[] = {
        {"Europe/Berlin", QDate(2024, 3, 30)},
        {"Europe/Berlin", QDate(2024, 10, 26)},
        {"Australia/Lord_Howe", QDate(2024, 4, 6)},
        {"Australia/Lord_Howe", QDate(2024, 10, 5)},
        {"UTC", QDate(2024, 2, 28)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(c.zone)));
        qputenv("TZ", c.zone);
        // tzset makes the C library read the TZ just set, before Qt converts any time.
        tzset();
        // The zone is in force: its three days are not 72 hours long.
        const qint64 length = QDateTime(c.firstDay.addDays(3), QTime(0, 0)).toMSecsSinceEpoch()
                              - QDateTime(c.firstDay, QTime(0, 0)).toMSecsSinceEpoch();
        // Each non-UTC case starts a three-day span that contains a clock change. UTC's span spans
        // 29 February and stays 72 hours long.
        EXPECT_EQ(length != 3 * 86400000LL, QByteArray(c.zone) != "UTC");
        // One clock serves all three days of a case, so it must handle crossing into a day with a
        // different offset.
        LocalClock clock;
        for (int day = 0; day < 3; ++day)
            for (int seconds = 0; seconds < 86400; seconds += 397) {
                const QDate date = c.firstDay.addDays(day);
                ASSERT_EQ(clock.msecsAt(date, seconds),
                          QDateTime(date, QTime(0, 0).addSecs(seconds)).toMSecsSinceEpoch())
                    << date.toString(Qt::ISODate).toStdString() << " " << seconds;
            }
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(DecimateTest, KeepsTheEnvelopeOfEveryColumn)
{
    std::vector<double> x, y;
    for (int i = 0; i < 100000; ++i) {
        x.push_back(i);
        // The values cycle through -500..499. Index 51234 gets an extra 5000, a single spike in
        // slice 51 that must survive.
        y.push_back((i * 7919) % 1000 - 500.0 + (i == 51234 ? 5000 : 0));
    }
    // The points are reduced to 100 columns. With at most 400 points left, each column keeps a
    // handful of points.
    const QList<QPointF> thin = decimate(x, y, 100);
    ASSERT_LE(thin.size(), 400);
    // The first and last points are kept exactly.
    EXPECT_EQ(thin.first(), QPointF(0, y[0]));
    EXPECT_EQ(thin.last(), QPointF(99999, y[99999]));
    for (int i = 1; i < thin.size(); ++i)
        ASSERT_LT(thin[i - 1].x(), thin[i].x());
    // Every slice of 1000 points keeps its own lowest and highest value.
    for (int slice = 0; slice < 100; ++slice) {
        const auto begin = y.begin() + slice * 1000, end = begin + 1000;
        const auto [low, high] = std::minmax_element(begin, end);
        const auto has = [&](double value) {
            return std::any_of(thin.begin(), thin.end(), [&](const QPointF &p) {
                return p.y() == value && p.x() >= slice * 1000 && p.x() < (slice + 1) * 1000;
            });
        };
        EXPECT_TRUE(has(*low) && has(*high)) << slice;
    }
    // With fewer points than columns, the points come back unchanged.
    EXPECT_EQ(decimate({1, 2, 3}, {4, 5, 6}, 100), (QList<QPointF>{{1, 4}, {2, 5}, {3, 6}}));
}

} // namespace
} // namespace plova
