/*
 * Tests the range report: the statistics computed from the log for one tag and range, written to a
 * PDF or printed, must match what expectedFor works out directly from the same rows. The fixture
 * stores ten days of readings every three minutes for the tag, each paired with a row of a second
 * tag, plus one row whose stored time is no time. The tests read the report back with pdftotext
 * and compare the figures, the times outside the limits, the per-period table lines and the page
 * counts. Further tests cover a temperature-only tag with a gap, printing against writing, and
 * cancellation and failure.
 */
#include "export/RangeReport.h"

#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace plova {
namespace {

const QString kUid = QStringLiteral("E004010000001111");
const QString kName = QStringLiteral("Cold room 1");
// expectedFor counts a reading above high, or a reading above 0 and below low.
const LimitPair kTemperatureLimits{20, 30}, kHumidityLimits{40, 60};

// One stored row of the fixture, as the test knows it.
struct Row
{
    // For a row with a badTime, only the date of when is used.
    QDateTime when;
    QByteArray no1, no2;
    // A stored time that is no time: the row counts in the figures, not in
    // spans or periods.
    QByteArray badTime = {};
};

// Text that is no number gives NaN, so EXPECT_NEAR on a "-" or on a missed match fails instead of
// comparing against 0.
double number(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : std::nan("");
}

// What the report should say about a range, worked out from the raw rows
// the plain way: every row in memory, a map per period.
struct Expected
{
    struct Figures
    {
        qint64 count = 0;
        double minimum = 0, maximum = 0, sum = 0;
        // The first value sets both minimum and maximum; later values only widen them.
        void add(double v)
        {
            minimum = count ? std::min(minimum, v) : v;
            maximum = count ? std::max(maximum, v) : v;
            sum += v;
            ++count;
        }
    };
    // rows counts every row in range, with readings or not; kinetic is the mean kinetic
    // temperature; the four times are in milliseconds; daily picks day periods over hour periods.
    qint64 rows = 0;
    Figures temperature, humidity;
    double kinetic = 0;
    qint64 tAbove = 0, tBelow = 0, hAbove = 0, hBelow = 0;
    bool daily = false;
    // The keys are "yyyy/MM/dd" or "yyyy/MM/dd hh:00" texts, which sort in time order, so walking
    // the map gives the periods in the order the report must list them.
    std::map<QString, std::pair<Figures, Figures>> periods;
};

// Text that is no number, such as "n/a", reads as 0, which expectedFor treats as no reading.
double reading(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// "h:mm:ss" as milliseconds; -1 when it is not that.
qint64 durationMs(const QString &text)
{
    // For example, "0:12:00" gives (0 * 3600 + 12 * 60 + 0) * 1000 = 720000.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+):(\\d\\d):(\\d\\d)$")).match(text);
    return m.hasMatch()
               ? (m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong())
                     * 1000
               : -1;
}

Expected expectedFor(const std::vector<Row> &rows, const RangeRequest &request)
{
    const QDateTime from(request.startDate, QTime::fromString(request.startTime, QStringLiteral("hh:mm")));
    // The 59 seconds make the end minute inclusive, so an end of 23:59 reaches 23:59:59.
    const QDateTime to =
        QDateTime(request.endDate, QTime::fromString(request.endTime, QStringLiteral("hh:mm"))).addSecs(59);
    Expected e;
    // Seven days from 00:00 to 23:59 give 604799 + 1 = 604800 seconds, which is not more than 7 *
    // 86400, so the periods are hours. From 3/5 00:00 to 3/12 00:00 the count is 604859 + 1, so
    // the periods are days.
    e.daily = from.secsTo(to) + 1 > 7 * 86400;
    double expSum = 0;
    const Row *previous = nullptr;
    for (const Row &row : rows) {
        const QDate d = row.when.date();
        // An untimed row is placed by its date and by its stored text, compared as text with the
        // start time plus ":00" and the end time plus ":59". For 06:30 to 14:10 on its date,
        // "12:3x" lies between "06:30:00" and "14:10:59", so the row counts.
        const bool inRange =
            row.badTime.isEmpty()
                ? row.when >= from && row.when <= to
                : (d > request.startDate || (d == request.startDate && row.badTime >= request.startTime + ":00"))
                      && (d < request.endDate || (d == request.endDate && row.badTime <= request.endTime + ":59"));
        if (!inRange)
            continue;
        // A value of 0 (or a text that is no number) is no reading; every
        // temperature of the fixture is above 0.
        ++e.rows;
        const double t = reading(row.no1), h = reading(row.no2);
        if (t > 0) {
            e.temperature.add(t);
            // 83144 / 8.3144 is 10000 K, the activation energy over the gas constant in the mean
            // kinetic temperature; these exponentials are averaged over the temperature readings
            // at the end.
            expSum += std::exp(-83144.0 / (8.3144 * (t + 273.15)));
        }
        if (h > 0)
            e.humidity.add(h);
        // Untimed rows stop here: they are counted in the figures above, but kept out of spans and
        // periods, and they never become previous.
        if (!row.badTime.isEmpty())
            continue;
        if (previous) {
            // The span up to this row is charged to the previous row's reading, which holds until
            // the next row; a previous reading of 0 is neither above nor below. Fixture rows are
            // 152 to 187 seconds apart, so expectedFor models no unmonitored spans.
            const qint64 span = previous->when.msecsTo(row.when);
            const double pt = reading(previous->no1), ph = reading(previous->no2);
            if (pt > kTemperatureLimits.high)
                e.tAbove += span;
            if (pt > 0 && pt < kTemperatureLimits.low)
                e.tBelow += span;
            if (ph > kHumidityLimits.high)
                e.hAbove += span;
            if (ph > 0 && ph < kHumidityLimits.low)
                e.hBelow += span;
        }
        // previous points into rows, which the loop does not change, so the pointer stays valid.
        previous = &row;
        const QString key =
            row.when.toString(e.daily ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy/MM/dd hh:00"));
        if (t > 0)
            e.periods[key].first.add(t);
        if (h > 0)
            e.periods[key].second.add(h);
    }
    // The kinetic value is 10000 / -ln(mean of the exponentials) - 273.15. With no temperature it
    // stays 0, and the test then expects "-".
    if (e.temperature.count)
        e.kinetic = (83144.0 / 8.3144) / -std::log(expSum / double(e.temperature.count)) - 273.15;
    return e;
}

class RangeReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every 3 minutes for ten days, swinging across both pairs of
        // limits; one reading stored as a text that is not a number, one
        // row whose time is no time, and a second tag in between that the
        // report must leave out.
        DataLog(path).createIfMissing();
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        // One transaction, so the 9601 inserts commit together at COMMIT.
        ASSERT_TRUE(db.exec("BEGIN"));
        SqliteStatement insert(db, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, 2)");
        const QDateTime start(QDate(2024, 3, 5), QTime(0, 0));
        // There are 480 rows a day, three minutes apart, and i % 5 adds 0 to 28 seconds so the
        // spans are not all alike.
        for (int i = 0; i < 10 * 480; ++i) {
            // The temperature, 25 ± 7.5 plus up to 0.10, crosses both 20 and 30. The humidity, 50
            // ± 14, crosses both 40 and 60. Both are stored as two-decimal text.
            Row row{start.addSecs(i * 180 + (i % 5) * 7),
                    QByteArray::number(25 + 7.5 * std::sin(i / 9.0) + (i % 11) * 0.01, 'f', 2),
                    QByteArray::number(50 + 14 * std::cos(i / 17.0), 'f', 2)};
            if (i == 1000)
                row.no1 = "n/a";
            // The other tag's rows share the times and humidity but store 99 as the temperature,
            // far above the limit, so any of them counted would show in the maximum and in the
            // time above.
            for (const QString &uid : {kUid, QStringLiteral("E004010000002222")}) {
                insert.bind(1, uid == kUid ? kName.toUtf8() : QByteArray("Other"));
                insert.bind(2, uid.toUtf8());
                // Dates are stored as yyyy-MM-dd and times as hh:mm:ss.
                insert.bind(3, row.when.date().toString(Qt::ISODate).toUtf8());
                insert.bind(4, row.when.time().toString(QStringLiteral("hh:mm:ss")).toUtf8());
                insert.bind(5, uid == kUid ? row.no1 : QByteArray("99"));
                insert.bind(6, row.no2);
                ASSERT_TRUE(insert.stepDone());
                // reset lets the statement be bound and stepped again for the next row.
                insert.reset();
            }
            // Only the reported tag's rows are kept: 4800, plus the untimed one.
            rows.push_back(row);
        }
        // Its when is used only for its date; 12:3x is the time that is stored.
        const Row untimed{start, "31.50", "70.00", "12:3x"};
        insert.bind(1, kName.toUtf8());
        insert.bind(2, kUid.toUtf8());
        insert.bind(3, QByteArray("2024-03-05"));
        insert.bind(4, untimed.badTime);
        insert.bind(5, untimed.no1);
        insert.bind(6, untimed.no2);
        ASSERT_TRUE(insert.stepDone());
        rows.push_back(untimed);
        ASSERT_TRUE(db.exec("COMMIT"));
    }

    RangeReport reportFor(const RangeRequest &request)
    {
        RangeReport report{kName, kUid, request, kTemperatureLimits, kHumidityLimits, {}};
        // gtest's ASSERT macros work only in functions returning void, so this check is an EXPECT.
        EXPECT_EQ(computeRangeStatistics(path, request, kTemperatureLimits, kHumidityLimits, {}, report.statistics),
                  StatisticsResult::Done);
        return report;
    }

    QString folder = test::freshFolder(QStringLiteral("report"));
    // Every test reads this log, which SetUp fills.
    QString path = folder + QStringLiteral("/ORMX530.db");
    std::vector<Row> rows;
};

// Checks one "label  temperature  humidity" line of the figures.
void expectFigures(const QString &text, const QString &label, double t, double h, bool hasRows)
{
    // The label goes into the pattern as it is and must start a whole line followed by two values.
    const QRegularExpression line(QStringLiteral("^\\s*%1\\s+(\\S+)\\s+(\\S+)\\s*$").arg(label),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(text);
    ASSERT_TRUE(m.hasMatch()) << label.toStdString();
    // With no readings, both columns must show "-".
    if (!hasRows) {
        EXPECT_EQ(m.captured(1), "-") << label.toStdString();
        EXPECT_EQ(m.captured(2), "-") << label.toStdString();
        return;
    }
    // Values are shown with two decimals, so they may be off by half a hundredth; the 1e-9 absorbs
    // the floating error at that bound.
    EXPECT_NEAR(number(m.captured(1)), t, 0.005 + 1e-9) << label.toStdString();
    EXPECT_NEAR(number(m.captured(2)), h, 0.005 + 1e-9) << label.toStdString();
}

TEST_F(RangeReportTest, FiguresAndTableMatchTheRawRows)
{
    // The page counts are what the report lays out for each range, and the empty range still gives
    // one page. The seven-day case ends at 23:59 and stays hourly; the next case ends one minute
    // later and turns daily, as traced in expectedFor.
    const struct
    {
        const char *what;
        RangeRequest request;
        int pages;
    } cases[] = {
        {"part of a day", {kUid, QDate(2024, 3, 5), QDate(2024, 3, 5), "06:30", "14:10"}, 2},
        {"seven days, per hour", {kUid, QDate(2024, 3, 5), QDate(2024, 3, 11), "00:00", "23:59"}, 5},
        {"over seven days, per day", {kUid, QDate(2024, 3, 5), QDate(2024, 3, 12), "00:00", "00:00"}, 2},
        {"empty", {kUid, QDate(2024, 1, 1), QDate(2024, 1, 2), "00:00", "23:59"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Expected e = expectedFor(rows, c.request);
        const QString pdf = folder + QStringLiteral("/report.pdf");
        // Each case overwrites the same PDF.
        ASSERT_TRUE(writeRangeReportPdf(reportFor(c.request), pdf));
        const QString text =
            test::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});

        EXPECT_TRUE(text.contains(QStringLiteral("Tag: Cold room 1 [E004010000001111]")));
        EXPECT_TRUE(
            text.contains(QStringLiteral("Range: %1 %2 ~ %3 %4")
                              .arg(c.request.startDate.toString(QStringLiteral("yyyy/MM/dd")), c.request.startTime,
                                   c.request.endDate.toString(QStringLiteral("yyyy/MM/dd")), c.request.endTime)));
        EXPECT_TRUE(text.contains(QStringLiteral("Limits: temperature 20 to 30 °C, humidity 40 to 60 %RH")));
        // Readings counts every row in range, including the one with "n/a" and the untimed one.
        EXPECT_TRUE(text.contains(QStringLiteral("Readings: %1").arg(e.rows)));
        const bool any = e.temperature.count > 0;
        expectFigures(text, QStringLiteral("Minimum"), e.temperature.minimum, e.humidity.minimum, any);
        expectFigures(text, QStringLiteral("Maximum"), e.temperature.maximum, e.humidity.maximum, any);
        expectFigures(text, QStringLiteral("Mean"), e.temperature.sum / double(e.temperature.count),
                      e.humidity.sum / double(e.humidity.count), any);
        // The humidity column has no kinetic value, hence the "-" after it.
        const QRegularExpression kinetic(QStringLiteral("Mean kinetic temperature\\s+(\\S+)\\s+-"));
        const QString kineticText = kinetic.match(text).captured(1);
        if (any)
            EXPECT_NEAR(number(kineticText), e.kinetic, 0.005 + 1e-9);
        else
            EXPECT_EQ(kineticText, "-");
        // Shown to the second.
        const struct
        {
            const char *label;
            qint64 temperatureMs, humidityMs;
        } times[] = {{"Time above high limit", e.tAbove, e.hAbove}, {"Time below low limit", e.tBelow, e.hBelow}};
        for (const auto &t : times) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("%1\\s+(\\S+)\\s+(\\S+)\\s").arg(QLatin1String(t.label))).match(text);
            // Allowing 500 ms covers the rounding of exact milliseconds to whole seconds.
            EXPECT_NEAR(durationMs(m.captured(1)), t.temperatureMs, 500) << t.label;
            EXPECT_NEAR(durationMs(m.captured(2)), t.humidityMs, 500) << t.label;
        }

        // Every period once, in order, with its figures.
        const QRegularExpression periodLine(
            QStringLiteral("^\\s*(\\d{4}/\\d\\d/\\d\\d(?: \\d\\d:00)?)\\s+(\\d+)((?:\\s+-?\\d+\\.\\d\\d){6})\\s*$"),
            QRegularExpression::MultilineOption);
        // The pattern takes a date, with an hour for hourly periods, then a count and six
        // two-decimal values: temperature minimum, mean and maximum, then the same for humidity.
        auto expected = e.periods.begin();
        for (auto it = periodLine.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A table line beyond the expected periods stops the case here.
            ASSERT_NE(expected, e.periods.end()) << m.captured(0).toStdString();
            EXPECT_EQ(m.captured(1), expected->first);
            const auto &[t, h] = expected->second;
            // The count column is compared with the temperature readings of the period, which
            // leaves out a row whose temperature is no reading.
            EXPECT_EQ(m.captured(2).toLongLong(), t.count) << m.captured(1).toStdString();
            const QStringList values = m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const double wanted[] = {t.minimum, t.sum / double(t.count), t.maximum,
                                     h.minimum, h.sum / double(h.count), h.maximum};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(number(values[i]), wanted[i], 0.005 + 1e-9) << m.captured(1).toStdString() << " " << i;
            ++expected;
        }
        // Every expected period must have been matched.
        EXPECT_EQ(expected, e.periods.end());
        // The heading names the period length only when there are readings.
        EXPECT_TRUE(text.contains(e.daily ? QStringLiteral("maximum per day") : QStringLiteral("maximum per hour"))
                    || !any);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(c.pages)));
    }
}

TEST_F(RangeReportTest, TemperatureOnlyTagAcrossARestart)
{
    // A tag without a humidity sensor, read every minute; the program was
    // restarted after 10:04 and read it again from 10:16; at 10:18 it sent
    // a temperature of 0, which is no reading without sub-zero temperatures.
    const QByteArray uid = "E004010000003333";
    const std::pair<const char *, const char *> stored[] = {
        {"10:00:00", "25.00"}, {"10:01:00", "18.00"}, {"10:02:00", "19.00"},
        {"10:03:00", "32.00"}, {"10:04:00", "26.00"}, {"10:16:00", "17.00"},
        {"10:17:00", "24.00"}, {"10:18:00", "0.00"},  {"10:19:00", "21.00"}};
    {
        // The braces end the lifetime of the statement and then of the database before the report
        // reads the log; without BEGIN, each insert stands alone. Humidity is stored as 0.00 in
        // every row, and the expected text is "no humidity sensor".
        SqliteDb db(path, SqliteDb::Mode::ReadWrite);
        SqliteStatement insert(db, "INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, IOStatus)"
                                   " VALUES ('Freezer', ?1, '2024-06-01', ?2, ?3, '0.00', 2)");
        for (const auto &[time, no1] : stored) {
            insert.bind(1, uid);
            insert.bind(2, QByteArray(time));
            insert.bind(3, QByteArray(no1));
            ASSERT_TRUE(insert.stepDone());
            insert.reset();
        }
    }
    const RangeRequest request{uid, QDate(2024, 6, 1), QDate(2024, 6, 1), "00:00", "23:59"};
    RangeReport report{"Freezer", uid, request, kTemperatureLimits, kHumidityLimits, {}};
    ASSERT_EQ(computeRangeStatistics(path, request, kTemperatureLimits, kHumidityLimits, {}, report.statistics),
              StatisticsResult::Done);
    const QString pdf = folder + QStringLiteral("/restart.pdf");
    ASSERT_TRUE(writeRangeReportPdf(report, pdf));
    const QString text =
        test::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});

    // By hand: eight temperatures (not the 0), their sum 182; the spans
    // are a minute each but 10:04 to 10:16, longer than five minutes and
    // than five times the median minute, so not monitored. Below 20: from
    // 10:01, 10:02 and 10:16 a minute each; above 30: from 10:03.
    EXPECT_TRUE(text.contains(QStringLiteral("Readings: 9")));
    EXPECT_TRUE(text.contains(QStringLiteral("Humidity: no humidity sensor")));
    // The one span not monitored runs from 10:04 to 10:16.
    EXPECT_TRUE(text.contains(QStringLiteral("Not monitored: 0:12:00 in 1 span")));
    const auto figures = [&](const QString &label) {
        return QRegularExpression(QStringLiteral("^\\s*%1\\s+(\\S+)\\s+(\\S+)\\s*$").arg(label),
                                  QRegularExpression::MultilineOption)
            .match(text);
    };
    const struct
    {
        const char *label, *temperature, *humidity;
    } lines[] = {{"Minimum", "17.00", "-"},
                 {"Maximum", "32.00", "-"},
                 {"Mean", "22.75", "-"},
                 {"Time above high limit", "0:01:00", "0:00:00"},
                 {"Time below low limit", "0:03:00", "0:00:00"}};
    for (const auto &line : lines) {
        const QRegularExpressionMatch m = figures(QLatin1String(line.label));
        ASSERT_TRUE(m.hasMatch()) << line.label;
        EXPECT_EQ(m.captured(1), line.temperature) << line.label;
        EXPECT_EQ(m.captured(2), line.humidity) << line.label;
    }
    double expSum = 0;
    // These are the eight temperatures other than the 0, in stored order.
    for (double t : {25, 18, 19, 32, 26, 17, 24, 21})
        expSum += std::exp(-83144.0 / (8.3144 * (t + 273.15)));
    const QRegularExpressionMatch kinetic =
        QRegularExpression(QStringLiteral("Mean kinetic temperature\\s+(\\S+)\\s+-")).match(text);
    EXPECT_NEAR(number(kinetic.captured(1)), (83144.0 / 8.3144) / -std::log(expSum / 8) - 273.15, 0.005 + 1e-9);
    // The hour line counts the 8 temperature readings, not the 9 rows, and shows "-" for every
    // humidity value.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("2024/06/01 10:00\\s+8\\s+17.00\\s+22.75\\s+32.00\\s+-\\s+-\\s+-"))));
    // The unmonitored span is listed by its start time and its length.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2024/06/01 10:04:00\\s+0:12:00"))));
    EXPECT_TRUE(text.contains(QStringLiteral("No humidity sensor")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 3 of 3")));
}

TEST_F(RangeReportTest, PrintingPaintsTheSamePages)
{
    // 12:00 to 11:59 the next day is 24 hours, which gives two pages.
    const RangeReport report = reportFor({kUid, QDate(2024, 3, 5), QDate(2024, 3, 6), "12:00", "11:59"});
    const QString written = folder + QStringLiteral("/written.pdf"), printed = folder + QStringLiteral("/printed.pdf");
    ASSERT_TRUE(writeRangeReportPdf(report, written));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    printer.setPageOrientation(QPageLayout::Landscape); // the report sets its own page
    ASSERT_TRUE(printRangeReport(report, printer));
    // Printing must give the printer back in the orientation it came with.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    // The same words in the same order; spacing may differ with the resolution.
    const auto words = [](const QString &pdf) {
        return test::programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified().toStdString();
    };
    // Checking for a known phrase keeps two empty outputs from comparing equal.
    EXPECT_NE(words(written).find("Page 2 of 2"), std::string::npos);
    EXPECT_EQ(words(printed), words(written));
    // pdfinfo must report the A4 page size.
    EXPECT_TRUE(test::programOutput(QStringLiteral("pdfinfo"), {printed}).contains(QStringLiteral("A4")));
}

TEST_F(RangeReportTest, CancelledOrFailedReportLeavesNothingBehind)
{
    // Cancelled part-way: the rows read so far were reported in steps.
    RangeStatistics statistics;
    std::vector<qint64> reported;
    // The range covers all ten days, so stopping at the first report comes before the last row.
    EXPECT_EQ(computeRangeStatistics(path, {kUid, QDate(2024, 3, 5), QDate(2024, 3, 14), "00:00", "23:59"},
                                     kTemperatureLimits, kHumidityLimits, {}, statistics, 600,
                                     [&](qint64 done) {
                                         reported.push_back(done);
                                         // Returning false on the first call cancels the
                                         // computation.
                                         return reported.size() < 1;
                                     }),
              StatisticsResult::Cancelled);
    // There is only one call, because the computation stops at the first false.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_GT(reported[0], 0);
    // The first report falls after some rows and before all 4801 of the tag.
    EXPECT_LT(reported[0], qint64(rows.size()));

    // A log that does not exist gives Failed.
    EXPECT_EQ(computeRangeStatistics(folder + QStringLiteral("/missing.db"),
                                     {kUid, QDate(2024, 3, 5), QDate(2024, 3, 5), "00:00", "23:59"}, kTemperatureLimits,
                                     kHumidityLimits, {}, statistics),
              StatisticsResult::Failed);

    // A file that cannot be written is reported, not left half-written.
    const RangeReport report = reportFor({kUid, QDate(2024, 3, 5), QDate(2024, 3, 5), "00:00", "23:59"});
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(writeRangeReportPdf(report, folder + QStringLiteral("/no such folder/report.pdf")));
}

} // namespace
} // namespace plova
