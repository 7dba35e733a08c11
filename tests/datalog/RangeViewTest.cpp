// The summarized range against the full read (queryRange, the viewer's
// original path), which stays the reference: the same rows in the same
// order, the same extremes and titles, for ranges that cut minutes, days and
// odd texts, and after the log changed behind the summaries' back.
#include "datalog/RangeView.h"
#include "datalog/DataLog.h"
#include "datalog/LogQueries.h"
#include "datalog/LogSummary.h"
#include "datalog/RangeTableModel.h"
#include "datalog/SqliteDb.h"
#include "support/LogRowWriter.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace plova {
namespace {

// The rows span these four days, kDay4 being the last.
const QDate kDay1(2024, 3, 4), kDay4(2024, 3, 7);
// The tag most requests ask for; kOther gets a row at every 50th step, so each path must filter by
// tag.
const QByteArray kUid = "E004010000001111";
const QByteArray kOther = "E004010000002222";
// Chart columns passed to RangeView::open.
constexpr int kColumns = 100;

struct Row
{
    // Stored texts, bound as they are, so dates, times and readings may hold anything.
    QByteArray uid, date, time, no1, no2;
};

// One "date|time|no1|no2" line per row from first on; a negative count means to the end, and a
// page running past the end is cut at range.size().
QStringList rowTexts(const LogRange &range, qsizetype first = 0, qsizetype count = -1)
{
    QStringList rows;
    const qsizetype end = count < 0 ? range.size() : std::min(range.size(), first + count);
    for (qsizetype i = first; i < end; ++i)
        rows << range.date(i).toString(Qt::ISODate) + QLatin1Char('|') + QString::fromUtf8(range.time(i))
                    + QLatin1Char('|') + QString::fromUtf8(range.no1(i)) + QLatin1Char('|')
                    + QString::fromUtf8(range.no2(i));
    return rows;
}

// Same line format for the view's rows, so both paths compare as text.
QStringList rowTexts(const std::vector<RangeRow> &rows)
{
    QStringList texts;
    for (const RangeRow &r : rows)
        texts << r.date.toString(Qt::ISODate) + QLatin1Char('|') + QString::fromUtf8(r.time) + QLatin1Char('|')
                     + QString::fromUtf8(r.no1) + QLatin1Char('|') + QString::fromUtf8(r.no2);
    return texts;
}

// The first line where two lists differ, for a readable failure.
::testing::AssertionResult sameLines(const QStringList &actual, const QStringList &expected)
{
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i)
        if (i >= actual.size() || i >= expected.size() || actual[i] != expected[i])
            return ::testing::AssertionFailure()
                   << "line " << i << " of " << actual.size() << "/" << expected.size() << ": "
                   << (i < actual.size() ? actual[i].toStdString() : "<none>")
                   << " != " << (i < expected.size() ? expected[i].toStdString() : "<none>");
    return ::testing::AssertionSuccess();
}

class RangeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table must exist before rows are inserted.
        log.createIfMissing();
        // Every 7 s for four days, with texts that are no numbers now and then.
        std::vector<Row> rows;
        const char *odd[] = {"n/a", " 7 ", "+3.25", "1e2", "12abc", "inf", "", "25,5", "-0"};
        // 4 * 86400 / 7 = 49371 rows, the last at 345597 s, just before the fourth day ends.
        for (int i = 0; i < 4 * 86400 / 7; ++i) {
            const int second = i * 7;
            // second / 86400 picks the day and second % 86400 the time, e.g. i = 12343 is 86401 s:
            // the second day at 00:00:01.
            const QByteArray date = kDay1.addDays(second / 86400).toString(Qt::ISODate).toUtf8();
            const QByteArray time = QTime(0, 0).addSecs(second % 86400).toString(QStringLiteral("hh:mm:ss")).toUtf8();
            // One row in 997 gets an odd text; otherwise i * 37 % 4000 / 100 runs over 0 to 39.99,
            // so temperatures span -15 to 24.99.
            const QByteArray no1 =
                i % 997 == 5 ? QByteArray(odd[i % 9]) : DataLog::numberText(-15 + (i * 37 % 4000) / 100.0).toUtf8();
            // Humidities run from 40 to 69.9 in steps of 0.1, with an odd text one row in 1013,
            // taken at another place in the list than no1's.
            const QByteArray no2 =
                i % 1013 == 7 ? QByteArray(odd[(i + 3) % 9]) : DataLog::numberText(40 + i % 300 / 10.0).toUtf8();
            rows.push_back({kUid, date, time, no1, no2});
            // kOther rows share their date and time with a kUid row.
            if (i % 50 == 0)
                rows.push_back({kOther, date, time, "99", "99"});
        }
        // Ties, a row appended late but dated early, times the program would
        // never write, a date with a time in it.
        rows.push_back({kUid, "2024-03-05", "08:30:00", "80.5", "1"});
        rows.push_back({kUid, "2024-03-05", "08:30:00", "-40.25", "100"});
        // Inserted after all others but dated at the very start of the first day.
        rows.push_back({kUid, "2024-03-04", "00:00:00", "55", "2"});
        // Short and malformed times, compared as text against the requested times.
        rows.push_back({kUid, "2024-03-05", "9:5", "1", "1"});
        rows.push_back({kUid, "2024-03-05", "08:3", "2", "2"});
        rows.push_back({kUid, "2024-03-05", "10:0x:00", "3", "3"});
        // A date text with a time behind it.
        rows.push_back({kUid, "2024-03-06 00:00:00", "12:00:00", "-33", "4"});
        rows.push_back({kUid, "2024-03-07", "17:15:59", "66.5", "5"});
        rows.push_back({kUid, "2024-03-07", "17:15", "67", "6"});
        insert(rows);
    }

    void insert(const std::vector<Row> &rows)
    {
        // Each call opens its own read-write connection and commits all its rows in one
        // transaction.
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        ASSERT_TRUE(db.exec("BEGIN"));
        // Prepared once and reused: bind, step, then reset before the next row's binds.
        SqliteStatement add(db, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                                " VALUES ('Freezer', ?1, ?2, ?3, ?4, ?5, 2)");
        for (const Row &r : rows) {
            add.bind(1, r.uid);
            add.bind(2, r.date);
            add.bind(3, r.time);
            add.bind(4, r.no1);
            add.bind(5, r.no2);
            ASSERT_TRUE(add.stepDone());
            add.reset();
        }
        ASSERT_TRUE(db.exec("COMMIT"));
    }

    // A fresh connection per call; returns whether db.exec succeeded.
    bool exec(const char *sql)
    {
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        return db.exec(sql);
    }

    // Everything the viewer shows of the range, by both paths.
    void expectSameAsFullRead(const RangeRequest &request, bool summarized)
    {
        // queryRange reads every row of the range and is the reference.
        const LogRange reference = queryRange(path, request);
        std::unique_ptr<RangeView> view = RangeView::open(path, request, kColumns);
        // A start date after the end date gives no view at all, and the full read is empty.
        if (request.startDate > request.endDate) {
            EXPECT_EQ(view, nullptr);
            EXPECT_TRUE(reference.isEmpty());
            return;
        }
        ASSERT_NE(view, nullptr);
        // The caller states whether the view must have read summaries or rows.
        EXPECT_EQ(view->isSummarized(), summarized);
        ASSERT_EQ(view->rowCount(), reference.size());
        const RangeExtremes &a = view->extremes(), &b = reference.extremes();
        EXPECT_EQ(a.temperatureMin, b.temperatureMin);
        EXPECT_EQ(a.temperatureMax, b.temperatureMax);
        EXPECT_EQ(a.humidityMin, b.humidityMin);
        EXPECT_EQ(a.humidityMax, b.humidityMax);
        // Both titles are built the same way from each side's extremes.
        const QString text = rangeCaption(QStringLiteral("Freezer"), request);
        EXPECT_EQ(chartTitle(text, a.temperatureMin, a.temperatureMax),
                  chartTitle(text, b.temperatureMin, b.temperatureMax));
        // Every row, in the same order.
        EXPECT_TRUE(sameLines(rowTexts(view->rows(0, int(reference.size()))), rowTexts(reference)));
        // Pages anywhere, as a table scrolled to them reads them.
        std::mt19937 random(7);
        for (int i = 0; i < 8 && reference.size() > 0; ++i) {
            const qint64 first = qint64(random() % quint64(reference.size()));
            EXPECT_TRUE(sameLines(rowTexts(view->rows(first, 300)), rowTexts(reference, first, 300))) << first;
        }
        if (!reference.isEmpty()) {
            // The charts span the rows and reach both extremes.
            const RangeChart &chart = view->chart();
            ASSERT_FALSE(chart.when.empty());
            // The chart's lowest temperature must be the lower of the view's minimum and the
            // reference's lowest value, and its highest humidity the reference's highest.
            EXPECT_EQ(*std::min_element(chart.temperatures.begin(), chart.temperatures.end()),
                      std::min(a.temperatureMin,
                               *std::min_element(reference.temperatures().begin(), reference.temperatures().end())));
            EXPECT_EQ(*std::max_element(chart.humidities.begin(), chart.humidities.end()),
                      *std::max_element(reference.humidities().begin(), reference.humidities().end()));
        }
    }

    void expectRangesSameAsFullRead(bool summarized)
    {
        const QDate d2 = kDay1.addDays(1), d3 = kDay1.addDays(2);
        // Whole range, minutes cut at start and end, padded and short times, reversed times over
        // two days, a single minute, unreadable texts and texts with quotes that both paths must
        // handle alike, the other tag, reversed dates, and a year without rows.
        const RangeRequest requests[] = {
            {kUid, kDay1, kDay4, "00:00", "23:59"},
            {kUid, d2, kDay4, "08:30", "17:15"},
            {kUid, d2, d2, " 08:30 ", "08:30"},
            {kUid, d2, d2, "08:3", "9:5"},
            {kUid, d3, d3, "00:00", "23:59"},
            {kUid, kDay1, d2, "23:59", "00:00"},
            {kUid, kDay1, kDay1, "00:00", "00:00"},
            {kUid, d2, d3, "  :  ", "99:99"},
            {kUid, d2, d3, "12:00' OR '1'='1", "12:00"},
            {QString::fromLatin1(kUid) + "' OR '1'='1", kDay1, kDay4, "00:00", "23:59"},
            {kOther, kDay1, kDay4, "06:00", "18:00"},
            {kUid, kDay4, kDay1, "00:00", "23:59"},
            {kUid, QDate(2023, 1, 1), QDate(2023, 12, 31), "00:00", "23:59"},
        };
        for (const RangeRequest &r : requests) {
            // Names the request in any failure.
            SCOPED_TRACE((r.uid + ' ' + r.startDate.toString(Qt::ISODate) + ' ' + r.startTime + " ~ "
                          + r.endDate.toString(Qt::ISODate) + ' ' + r.endTime)
                             .toStdString());
            expectSameAsFullRead(r, summarized);
        }
    }

    // In these tests: NeedsRebuild, NeedsUpdate or Fresh.
    LogSummary::Status status() const { return LogSummary::check(path); }

    // A new folder per test; path is declared before log, so it is already set when log is built
    // from it.
    QString path = test::freshFolder(QStringLiteral("range")) + QStringLiteral("/ORMX530.db");
    DataLog log{path};
};

TEST_F(RangeViewTest, SummarizedRangesShowWhatTheFullReadShows)
{
    // A log never summarized needs a rebuild, and its views read rows.
    EXPECT_EQ(status(), LogSummary::Status::NeedsRebuild);
    expectRangesSameAsFullRead(false); // a log never summarized is read row by row
    ASSERT_TRUE(LogSummary::update(path));
    EXPECT_EQ(status(), LogSummary::Status::Fresh);
    expectRangesSameAsFullRead(true);
}

// A freezer never above -15: the summaries' minima and maxima give the same
// extremes as its rows, both from the first row on (sub-zero temperatures)
// and from the viewer's start values (0 as the maximum).
TEST_F(RangeViewTest, AFreezersExtremesComposeFromSummariesAsFromItsRows)
{
    // Another tag, every 600 s for three days: 144 rows a day.
    const QByteArray freezer = "E004010000003333";
    const QDate d2 = kDay1.addDays(1), d3 = kDay1.addDays(2);
    std::vector<Row> rows;
    for (int i = 0; i < 3 * 144; ++i) {
        const QByteArray date = kDay1.addDays(i / 144).toString(Qt::ISODate).toUtf8();
        const QByteArray time = QTime(0, 0).addSecs(i % 144 * 600).toString(QStringLiteral("hh:mm:ss")).toUtf8();
        // i % 3 * 0.25 cycles the temperatures over -20, -20.25 and -20.5; humidity is always 0.
        rows.push_back({freezer, date, time, DataLog::numberText(-20 - i % 3 * 0.25).toUtf8(), "0"});
    }
    // The warmest and the coldest reading within one minute of the second day.
    rows.push_back({freezer, "2024-03-05", "08:31:15", "-15", "0"});
    rows.push_back({freezer, "2024-03-05", "08:31:45", "-31.5", "0"});
    insert(rows);

    // Expected lowest and highest temperature per request; the last holds only the third day's
    // 00:00 row, i = 288, and 288 % 3 = 0 gives -20 for both.
    const struct
    {
        RangeRequest request;
        double minimum, maximum;
    } cases[] = {
        {{freezer, kDay1, d3, "00:00", "23:59"}, -31.5, -15},
        {{freezer, d2, d2, "08:31", "23:59"}, -31.5, -15}, // starts within the minute
        {{freezer, d2, d3, "08:32", "23:59"}, -20.5, -20},
        {{freezer, kDay1, d2, "00:00", "08:30"}, -20.5, -20}, // ends before the minute of both
        {{freezer, d3, d3, "00:00", "00:01"}, -20, -20},
    };
    // Run before the summaries exist and again after.
    const auto check = [&](bool summarized) {
        for (const auto &c : cases) {
            SCOPED_TRACE((c.request.startDate.toString(Qt::ISODate) + ' ' + c.request.startTime + " ~ "
                          + c.request.endDate.toString(Qt::ISODate) + ' ' + c.request.endTime)
                             .toStdString());
            expectSameAsFullRead(c.request, summarized);
            std::unique_ptr<RangeView> view = RangeView::open(path, c.request, kColumns);
            ASSERT_NE(view, nullptr);
            // From the first row the extremes are the readings' own; with start values the maximum
            // stays 0, as every reading here is below 0, while the minimum is the readings' own.
            const RangeExtremes fromFirstRow = view->extremes(), fromStart = fromFirstRow.withStartValues();
            EXPECT_EQ(fromFirstRow.temperatureMin, c.minimum);
            EXPECT_EQ(fromFirstRow.temperatureMax, c.maximum);
            EXPECT_EQ(fromStart.temperatureMin, c.minimum);
            EXPECT_EQ(fromStart.temperatureMax, 0);
            // All humidities are 0, so both the row minimum and the start-value maximum are 0.
            EXPECT_EQ(fromFirstRow.humidityMin, 0);
            EXPECT_EQ(fromStart.humidityMax, 0);
        }
    };
    check(false);
    ASSERT_TRUE(LogSummary::update(path));
    check(true);

    // Rows appended after the summaries were built are merged into them.
    insert({{freezer, "2024-03-04", "12:00:30", "-40.75", "0"}, {freezer, "2024-03-06", "12:00:30", "-2", "0"}});
    EXPECT_EQ(status(), LogSummary::Status::NeedsUpdate);
    ASSERT_TRUE(LogSummary::update(path));
    const RangeExtremes whole = RangeView::open(path, cases[0].request, kColumns)->extremes();
    EXPECT_EQ(whole.temperatureMin, -40.75);
    EXPECT_EQ(whole.temperatureMax, -2);
    EXPECT_EQ(whole.withStartValues().temperatureMax, 0);
    expectSameAsFullRead(cases[0].request, true);
}

TEST_F(RangeViewTest, ChangesBehindTheSummariesAreCaughtUpOrRebuilt)
{
    ASSERT_TRUE(LogSummary::update(path));
    const RangeRequest whole{kUid, kDay1, kDay4, "00:00", "23:59"};

    // Appended by the program: summarized before the next view.
    ASSERT_TRUE(log.openAppend());
    // New extremes at the very end and the very start of the range.
    log.append({"Freezer", QString::fromLatin1(kUid), kDay4, "23:59:59", 91.5, 12, 2});
    log.append({"Freezer", QString::fromLatin1(kUid), kDay1, "00:00:01", -77, 13, 2});
    log.closeAppend();
    EXPECT_EQ(status(), LogSummary::Status::NeedsUpdate);
    ASSERT_TRUE(LogSummary::update(path));
    EXPECT_EQ(status(), LogSummary::Status::Fresh);
    expectSameAsFullRead(whole, true);

    // Plain SQL behind the summaries: the LIKE pattern deletes every row whose minute is 30 to 39;
    // the third change keeps the row count but puts a new row under DataNo 5; the fourth drops a
    // trigger, so it no longer fires for the insert that follows. Each must turn the status to
    // NeedsRebuild.
    const struct
    {
        const char *what;
        const char *sql;
    } changes[] = {
        {"rows deleted by another program", "DELETE FROM RFIDIOData WHERE IOTime LIKE '%:3_:%'"},
        {"a reading changed", "UPDATE RFIDIOData SET No1 = '150' WHERE DataNo = 1000"},
        {"a row put under an old number", "DELETE FROM RFIDIOData WHERE DataNo = 5;"
                                          " INSERT INTO RFIDIOData (DataNo, RFIDUid, IODate, IOTime, No1, No2)"
                                          " VALUES (5, 'E004010000001111', '2024-03-05', '01:02:03', '-99', '0')"},
        {"the triggers dropped and rows written without them",
         "DROP TRIGGER RFIDIODataCountInsert; INSERT INTO RFIDIOData (RFIDUid, IODate, IOTime, No1, No2)"
         " VALUES ('E004010000001111', '2024-03-06', '05:00:00', '222', '0')"},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(exec(c.sql));
        EXPECT_EQ(status(), LogSummary::Status::NeedsRebuild);
        // Until updated, the view must read rows.
        expectSameAsFullRead(whole, false); // never shown from stale summaries
        ASSERT_TRUE(LogSummary::update(path));
        EXPECT_EQ(status(), LogSummary::Status::Fresh);
        expectSameAsFullRead(whole, true);
    }

    // A time that is no text cannot be summarized: that tag is read row by row.
    ASSERT_TRUE(exec("INSERT INTO RFIDIOData (RFIDUid, IODate, IOTime, No1, No2)"
                     " VALUES ('E004010000001111', '2024-03-06', NULL, '-50', '0')"));
    // The update still succeeds; only this tag is left to rows, while kOther stays summarized.
    ASSERT_TRUE(LogSummary::update(path));
    expectSameAsFullRead(whole, false);
    expectSameAsFullRead({kOther, kDay1, kDay4, "00:00", "23:59"}, true);

    // Emptying the log drops the summaries with it, and they come back.
    log.deleteAll();
    EXPECT_EQ(status(), LogSummary::Status::NeedsRebuild);
    EXPECT_TRUE(LogSummary::update(path));
    // After the rebuild the view opens and holds no rows.
    EXPECT_EQ(RangeView::open(path, whole, kColumns)->rowCount(), 0);
}

TEST_F(RangeViewTest, LogWithARollbackJournalIsSummarized)
{
    // The journal mode is changed through SQL before the first update.
    ASSERT_TRUE(exec("PRAGMA journal_mode=DELETE"));
    EXPECT_TRUE(LogSummary::update(path));
    EXPECT_EQ(status(), LogSummary::Status::Fresh);
    expectSameAsFullRead({kUid, kDay1, kDay4, "00:00", "23:59"}, true);
}

TEST_F(RangeViewTest, CancelledUpdateLeavesTheSummariesStale)
{
    int calls = 0;
    // ++calls < 1 is false on the first call, which cancels: update returns false after exactly
    // one progress report.
    EXPECT_FALSE(LogSummary::update(path, [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        return ++calls < 1;
    }));
    EXPECT_EQ(calls, 1);
    // A cancelled first build leaves the log unsummarized, so views read rows.
    EXPECT_EQ(status(), LogSummary::Status::NeedsRebuild);
    expectSameAsFullRead({kUid, kDay1, kDay4, "00:00", "23:59"}, false);
}

// A zoomed span of the chart, read from the summaries as coarsely as its
// width allows, against the full read of that span within the range.
TEST_F(RangeViewTest, ChartOfASpanIsReadAsFinelyAsItsWidthNeeds)
{
    // From 08:30 on the second day to 17:15 on the fourth: the times apply only at the start and
    // end dates, as the within requests show.
    const QDate d2 = kDay1.addDays(1), d3 = kDay1.addDays(2);
    const RangeRequest range{kUid, d2, kDay4, "08:30", "17:15"};
    // Milliseconds at the start of that day's hh:mm minute; adding 59999 gives the minute's last
    // millisecond, so a span's end includes its whole minute.
    const auto at = [](QDate day, const char *time) {
        return double(QDateTime(day, QTime::fromString(QString::fromLatin1(time), "hh:mm")).toMSecsSinceEpoch());
    };
    // Four days in 10 columns read by hours, two hours in 10 by minutes, half an hour in 100 row
    // by row; within is the range clipped to the span, and the last span, ending before the range
    // starts, has within's dates reversed, so queryRange returns no rows.
    const struct
    {
        QDate fromDay;
        const char *fromTime;
        QDate toDay;
        const char *toTime;
        int columns;
        ChartDetail detail;
        RangeRequest within; // the rows of both the range and the span
    } cases[] = {
        {kDay1, "00:00", kDay4, "23:59", 10, ChartDetail::Hours, range},
        {d3, "00:00", d3, "23:59", 10, ChartDetail::Hours, {kUid, d3, d3, "00:00", "23:59"}},
        {d3, "06:00", d3, "08:00", 10, ChartDetail::Minutes, {kUid, d3, d3, "06:00", "08:00"}},
        {d3, "00:00", kDay4, "23:59", 100, ChartDetail::Minutes, {kUid, d3, kDay4, "00:00", "17:15"}},
        {d3, "06:00", d3, "06:30", 100, ChartDetail::Rows, {kUid, d3, d3, "06:00", "06:30"}},
        {kDay1, "00:00", d2, "08:40", 100, ChartDetail::Rows, {kUid, d2, d2, "08:30", "08:40"}},
        {kDay1, "00:00", d2, "08:29", 100, ChartDetail::Rows, {kUid, d2, kDay1, "00:00", "00:00"}},
    };
    const auto expectSpan = [&](RangeView &view, bool summarized) {
        for (const auto &c : cases) {
            SCOPED_TRACE((c.fromDay.toString(Qt::ISODate) + ' ' + c.fromTime + " ~ " + c.toDay.toString(Qt::ISODate)
                          + ' ' + c.toTime + " in " + QString::number(c.columns) + " columns")
                             .toStdString());
            const RangeChart chart =
                view.chartBetween(at(c.fromDay, c.fromTime), at(c.toDay, c.toTime) + 59999, c.columns);
            const LogRange rows = queryRange(path, c.within);
            // Without summaries, or where the span is narrow enough, the chart is built from rows
            // and must equal chartOf of the full read.
            if (!summarized || c.detail == ChartDetail::Rows) {
                // Every row with a time, in time order.
                const RangeChart expected = chartOf(rows);
                EXPECT_EQ(chart.detail, ChartDetail::Rows);
                EXPECT_EQ(chart.temperatures, expected.temperatures);
                EXPECT_EQ(chart.humidities, expected.humidities);
                continue;
            }
            EXPECT_EQ(chart.detail, c.detail);
            // Coarser detail must draw fewer points than there are rows.
            EXPECT_LT(chart.when.size(), size_t(rows.size()));
            // The points reach the extremes of every row that has a time.
            double tMin = 1e9, tMax = -1e9, hMin = 1e9, hMax = -1e9;
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // Rows timed after the end of kDay4's last minute are left out.
                if (rows.when()[size_t(i)] > at(kDay4, "23:59") + 60000)
                    continue;
                tMin = std::min(tMin, rows.temperatures()[size_t(i)]);
                tMax = std::max(tMax, rows.temperatures()[size_t(i)]);
                hMin = std::min(hMin, rows.humidities()[size_t(i)]);
                hMax = std::max(hMax, rows.humidities()[size_t(i)]);
            }
            // The coarse chart must keep each extreme as a point.
            const auto [ct1, ct2] = std::minmax_element(chart.temperatures.begin(), chart.temperatures.end());
            const auto [ch1, ch2] = std::minmax_element(chart.humidities.begin(), chart.humidities.end());
            EXPECT_EQ(*ct1, tMin);
            EXPECT_EQ(*ct2, tMax);
            EXPECT_EQ(*ch1, hMin);
            EXPECT_EQ(*ch2, hMax);
        }
    };
    // Opened before LogSummary::update, this view reads rows for every span.
    std::unique_ptr<RangeView> unsummarized = RangeView::open(path, range, kColumns);
    ASSERT_NE(unsummarized, nullptr);
    expectSpan(*unsummarized, false);
    ASSERT_TRUE(LogSummary::update(path));
    std::unique_ptr<RangeView> view = RangeView::open(path, range, kColumns);
    ASSERT_TRUE(view->isSummarized());
    expectSpan(*view, true);
}

// The table's sort against a stable sort of the full read.
TEST_F(RangeViewTest, SortsLikeAStableSortOfEveryRow)
{
    ASSERT_TRUE(LogSummary::update(path));
    const RangeRequest request{kUid, kDay1.addDays(1), kDay1.addDays(2), "06:00", "09:00"};
    const LogRange reference = queryRange(path, request);
    // Enough rows for several windows of 500.
    ASSERT_GT(reference.size(), 1000);
    RangeTableModel model(nullptr, 500);
    model.setView(RangeView::open(path, request, kColumns));
    // Reads the whole table window by window, adding only the next unseen row, so the rows a
    // moved-back last window repeats are not added twice; the window returns to 0 afterwards.
    const auto shown = [&] {
        QStringList rows;
        // Window by window; the last one is moved back to stay full.
        for (qint64 start = 0; start < model.totalRows(); start += model.windowRows()) {
            model.setWindowStart(start);
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.windowStart() + row == rows.size())
                    rows << model.data(model.index(row, LogRange::IODate)).toString().replace('/', '-') + '|'
                                + model.data(model.index(row, LogRange::IOTime)).toString() + '|'
                                + model.data(model.index(row, LogRange::No1)).toString() + '|'
                                + model.data(model.index(row, LogRange::No2)).toString();
        }
        model.setWindowStart(0);
        return rows;
    };
    EXPECT_EQ(model.rowCount(), 500);
    // Vertical headers number rows from 1.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(model.headerData(LogRange::No1, Qt::Horizontal).toString(), QStringLiteral("Temperature"));
    EXPECT_TRUE(sameLines(shown(), rowTexts(reference)));

    // Lines in the range's own order, from which each expected order is built.
    const QStringList unsorted = rowTexts(reference);
    bool descending = false;
    // descending flips before each sort, so the sorts go descending, ascending and so on, starting
    // descending, with No1 sorted twice.
    for (int column : {LogRange::No1, LogRange::No2, LogRange::IOTime, LogRange::IODate, LogRange::No1}) {
        SCOPED_TRACE(column);
        descending = !descending;
        // Indices into the unsorted range, so ties keep the range's order, not the previous
        // sort's.
        std::vector<qsizetype> order(size_t(reference.size()));
        std::iota(order.begin(), order.end(), 0);
        const auto less = [&](qsizetype a, qsizetype b) {
            switch (column) {
            case LogRange::IODate:
                return reference.date(a) < reference.date(b);
            case LogRange::IOTime:
                // Times compare as stored text, dates as QDate, readings as numbers.
                return reference.time(a) < reference.time(b);
            case LogRange::No1:
                return reference.temperatures()[size_t(a)] < reference.temperatures()[size_t(b)];
            default:
                return reference.humidities()[size_t(a)] < reference.humidities()[size_t(b)];
            }
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return descending ? less(b, a) : less(a, b); });
        QStringList expected;
        for (qsizetype i : order)
            expected << unsorted[i];
        // sortByColumn returns true when the sort completed.
        ASSERT_TRUE(model.sortByColumn(column));
        EXPECT_EQ(model.sortedDescending(), descending);
        EXPECT_TRUE(sameLines(shown(), expected));
    }

    // A cancelled sort keeps the order the table had.
    const QStringList before = shown();
    // A callback returning false cancels the sort, and sortByColumn returns false.
    EXPECT_FALSE(model.sortByColumn(LogRange::No2, [] { return false; }));
    EXPECT_TRUE(sameLines(shown(), before));
    // A new range starts unsorted again: the next click sorts descending.
    model.setView(RangeView::open(path, request, kColumns));
    EXPECT_TRUE(sameLines(shown(), unsorted));
    ASSERT_TRUE(model.sortByColumn(LogRange::No1));
    EXPECT_TRUE(model.sortedDescending());
}

} // namespace
} // namespace plova

namespace plova {
namespace {

// Rows another program wrote badly: dates that are no dates, and dates with
// more behind them, whose texts sort apart from their times.
void writeBadlyDatedRows(const QString &path)
{
    // The table must exist before the writer adds rows.
    DataLog(path).createIfMissing();
    test::LogRowWriter rows(path);
    // "2026-02-30" is no calendar date, and "2026-04-01T08" and "2026-04-01x" have text after the
    // date; the charts must leave out the values 99 and 98.
    for (const auto &[date, time, value] :
         std::initializer_list<std::tuple<const char *, const char *, double>>{{"2026-03-31", "10:00:00", 1},
                                                                               {"2026-04-01", "10:00:00", 2},
                                                                               {"2026-02-30", "10:00:00", 99},
                                                                               {"2026-04-01", "11:00:00", 3},
                                                                               {"2026-04-01T08", "08:00:00", 4},
                                                                               {"2026-04-01x", "09:00:00", 98}})
        ASSERT_TRUE(rows.add({date, QString::fromLatin1(kUid), date, time, value, 50.0}));
}

TEST(RangeViewBadDates, ChartsKeepOnlyTimedRowsInTimeOrder)
{
    const QString path = test::freshFolder(QStringLiteral("baddates")) + QStringLiteral("/ORMX530.db");
    writeBadlyDatedRows(path);
    const RangeRequest request{QString::fromLatin1(kUid), QDate(2026, 2, 1), QDate(2026, 4, 2), "00:00", "23:59"};
    // The latest timed row: 11:00 on 2026-04-01.
    const double lastMs = double(QDateTime(QDate(2026, 4, 1), QTime(11, 0)).toMSecsSinceEpoch());
    // Once row by row, then after summaries are built.
    for (const bool summarized : {false, true}) {
        SCOPED_TRACE(summarized ? "summarized" : "row by row");
        if (summarized)
            ASSERT_TRUE(LogSummary::update(path));
        const std::unique_ptr<RangeView> view = RangeView::open(path, request, kColumns);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->rowCount(), 6); // the table keeps every row
        // The default chart, and a span from epoch 0 to a day past the last row.
        for (const RangeChart &chart : {view->chart(), view->chartBetween(0, lastMs + 86400000, kColumns)}) {
            // 4, stored at 08:00:00 under "2026-04-01T08", is charted before 2 at 10:00 that day;
            // 99 and 98 get no time and are left out.
            EXPECT_EQ(chart.temperatures, (std::vector<double>{1, 4, 2, 3}));
            EXPECT_TRUE(std::is_sorted(chart.when.begin(), chart.when.end()));
            ASSERT_FALSE(chart.when.empty());
            EXPECT_EQ(chart.when.back(), lastMs);
        }
        QStringList stored;
        // storedDate is the date text as written.
        for (const RangeRow &row : view->rows(0, 6))
            stored << QString::fromUtf8(row.storedDate);
        // Table order follows the stored date text, so "2026-02-30" comes first and the suffixed
        // texts after the plain "2026-04-01" rows.
        EXPECT_EQ(stored, (QStringList{"2026-02-30", "2026-03-31", "2026-04-01", "2026-04-01", "2026-04-01T08",
                                       "2026-04-01x"}));
    }
}

} // namespace
} // namespace plova
