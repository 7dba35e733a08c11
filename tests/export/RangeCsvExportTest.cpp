/*
 * Tests the CSV export of a range of stored readings. Every row of a 10000-row day must come out
 * under a header, with CRLF line ends and with names guarded against spreadsheet formulas, and
 * progress must be reported up to the total. Dates that are no valid date are written as stored,
 * and a cancelled or failed export leaves no new file and keeps an existing one. Before each test
 * the fixture fills a log, updates its summary and opens a RangeView on the whole day.
 */
#include "export/RangeCsvExport.h"
#include "datalog/DataLog.h"
#include "datalog/LogSummary.h"
#include "datalog/RangeView.h"
#include "support/LogRowWriter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace plova {
namespace {

const QDate kDay(2024, 3, 5);
const QString kUid = QStringLiteral("E004010000001111");

class RangeCsvExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.createIfMissing();
        ASSERT_TRUE(log.openAppend());
        // Rows are 3 seconds apart from 00:00, with temperatures -5.25 + (i % 7). The last row, i
        // = 9999, falls at 29997 s = 08:19:57, and 9999 % 7 = 3 gives -2.25, as the last line
        // checks.
        for (int i = 0; i < 10000; ++i)
            log.append({QStringLiteral("Freezer"), kUid, kDay,
                        QTime(0, 0).addSecs(i * 3).toString(QStringLiteral("hh:mm:ss")), -5.25 + i % 7, 40.5, 2});
        log.closeAppend();
        // The summary is brought up to date before the view is opened on the log.
        ASSERT_TRUE(LogSummary::update(log.path()));
        range = RangeView::open(log.path(), {kUid, kDay, kDay, QStringLiteral("00:00"), QStringLiteral("23:59")}, 800);
        ASSERT_NE(range, nullptr);
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        // A missing file gives "<missing>", so a failed comparison shows a readable value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString folder = test::freshFolder(QStringLiteral("export"));
    DataLog log{folder + QStringLiteral("/ORMX530.db")};
    std::unique_ptr<RangeView> range;
};

TEST_F(RangeCsvExportTest, WritesEveryRowWithPointsAndFormulaSafeNames)
{
    const QString path = folder + QStringLiteral("/range.csv");
    qint64 lastDone = 0;
    // The name begins with '=', so it must come out behind an apostrophe; it holds no comma or
    // double quote, so it is not quoted.
    ASSERT_EQ(exportRangeCsv(*range, QStringLiteral("=cmd|' /C calc'!A0"), kUid, path,
                             [&](qint64 done, qint64 total) {
                                 // Each call must move done forward and keep total at the 10000
                                 // rows of the range.
                                 EXPECT_EQ(total, 10000);
                                 EXPECT_GT(done, lastDone);
                                 lastDone = done;
                                 return true;
                             }),
              ExportResult::Written);
    EXPECT_EQ(lastDone, 10000);
    const QList<QByteArray> lines = contents(path).split('\n');
    ASSERT_EQ(lines.size(), 10002); // title, rows, the empty rest after the last line end
    EXPECT_EQ(lines[0], "date,time,temperature,humidity,name,UID\r");
    EXPECT_EQ(lines[1], "2024/03/05,00:00:00,-5.25,40.5,'=cmd|' /C calc'!A0,E004010000001111\r");
    EXPECT_EQ(lines[10000], "2024/03/05,08:19:57,-2.25,40.5,'=cmd|' /C calc'!A0,E004010000001111\r");
    EXPECT_TRUE(lines[10001].isEmpty());

    // A leading +, - or @ gets an apostrophe. A comma or a double quote puts the field in quotes,
    // with inner quotes doubled. Other text, non-ASCII included, passes unchanged.
    const struct
    {
        const char *name, *field;
    } names[] = {{"Freezer", "Freezer"},  {"+1", "'+1"},      {"-2", "'-2"},
                 {"@sum", "'@sum"},       {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"Kühlraum", "Kühlraum"}};
    for (const auto &n : names)
        EXPECT_EQ(csvTextField(QString::fromUtf8(n.name)), QString::fromUtf8(n.field)) << n.name;
}

// A date another program wrote badly is exported as it is stored.
TEST_F(RangeCsvExportTest, UnreadableDatesAreWrittenAsStored)
{
    const QString badLog = folder + QStringLiteral("/bad.db");
    DataLog(badLog).createIfMissing();
    {
        test::LogRowWriter rows(badLog);
        // Only 2024-03-05 is a valid date, and it is rewritten as 2024/03/05. The expected lines
        // follow the stored texts compared byte by byte, where ',' sorts before 'x', and the text
        // holding a comma is quoted like any other field.
        for (const char *date : {"2024-02-30", "2024-03-05", "2024-03-05x", "2024-03-05,x"})
            ASSERT_TRUE(rows.add({"Fridge", kUid, date, "10:00:00", 4.5, 50.0}));
    }
    // The range runs from ten days before to one day after, and the expected output holds all four
    // stored rows.
    const auto bad = RangeView::open(
        badLog, {kUid, kDay.addDays(-10), kDay.addDays(1), QStringLiteral("00:00"), QStringLiteral("23:59")}, 800);
    ASSERT_NE(bad, nullptr);
    const QString path = folder + QStringLiteral("/bad.csv");
    ASSERT_EQ(exportRangeCsv(*bad, QStringLiteral("Fridge"), kUid, path, {}), ExportResult::Written);
    // A humidity of 50.0 is written as 50.
    EXPECT_EQ(contents(path), "date,time,temperature,humidity,name,UID\r\n"
                              "2024-02-30,10:00:00,4.5,50,Fridge,E004010000001111\r\n"
                              "2024/03/05,10:00:00,4.5,50,Fridge,E004010000001111\r\n"
                              "\"2024-03-05,x\",10:00:00,4.5,50,Fridge,E004010000001111\r\n"
                              "2024-03-05x,10:00:00,4.5,50,Fridge,E004010000001111\r\n");
}

TEST_F(RangeCsvExportTest, CancelledOrFailedExportLeavesNoFileAndKeepsAnOldOne)
{
    const QString path = folder + QStringLiteral("/range.csv");
    // A callback that stops at once gives Cancelled. Neither the target nor any file whose name
    // begins with "range", hidden ones included, may remain.
    EXPECT_EQ(exportRangeCsv(*range, QStringLiteral("Freezer"), kUid, path, [](qint64, qint64) { return false; }),
              ExportResult::Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("range*")}, QDir::Files | QDir::Hidden).isEmpty());

    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // This callback stops once done reaches 5000, part-way through the rows, and the file written
    // before must keep its old contents.
    EXPECT_EQ(
        exportRangeCsv(*range, QStringLiteral("Freezer"), kUid, path, [](qint64 done, qint64) { return done < 5000; }),
        ExportResult::Cancelled);
    EXPECT_EQ(contents(path), "old contents");

    // The progress callback may be left out; a target in a folder that does not exist gives
    // Failed.
    EXPECT_EQ(exportRangeCsv(*range, QStringLiteral("Freezer"), kUid, folder + QStringLiteral("/no/such/folder/x.csv")),
              ExportResult::Failed);
}

} // namespace
} // namespace plova
