/*
 * Checks the free functions behind CSV export one at a time: name fixing and proposed names,
 * turning a row into a line and lines back into rows, reading a file into lines, and writing rows
 * to disk. Tests that write use real files under a fresh folder. One of them shrinks the process
 * file size limit to force a write to fail part way.
 */
#include "export/CsvFile.h"

#include "support/TestEnv.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace plova;

namespace {

// An absent file reads as "<missing>", which no expected content equals.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The assertion ends only this helper, and the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(CsvNames, FileNameFixAppendsExtensionOnlyWithoutCsvAnywhere)
{
    // The check for csv ignores case and looks anywhere in the name, not just at the end:
    // report.txt gets .CSV, but CsV is kept as it is.
    const struct
    {
        const char *chosen;
        const char *fixed;
    } cases[] = {
        {"/d/readings", "/d/readings.CSV"},
        {"/d/my_csv_data", "/d/my_csv_data"},
        {"/d/plova.csv", "/d/plova.csv"},
        {"/d/report.txt", "/d/report.txt.CSV"},
        {"/d/CsV", "/d/CsV"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixCsvFileName(c.chosen), QString(c.fixed)) << c.chosen;
}

TEST(CsvNames, ProposedSaveNameIsReaderAndDay)
{
    // The date follows an underscore in yyyyMMdd form.
    EXPECT_EQ(proposedSaveName("Reader001", QDate(2008, 5, 22)), "Reader001_20080522");
    EXPECT_EQ(proposedSaveName("Cold Room", QDate(2024, 12, 1)), "Cold Room_20241201");
}

TEST(CsvNames, ProposedLoadNameCutsBeforeFirstOccurrenceOfExtension)
{
    // Only the file name counts, so data.dir gives nothing; the cut falls where the name's own
    // suffix first appears, so a.csv.csv gives a and x.b.c gives x.b.
    const struct
    {
        const char *path;
        const char *proposed;
    } cases[] = {
        {"/data/Plova.csv", "Plova"},  {"/data/readings.CSV", "readings"}, {"/data/noextension", ""},
        {"/data.dir/noextension", ""}, {"/data/a.csv.csv", "a"},           {"/data/x.b.c", "x.b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(proposedLoadName(c.path), QString(c.proposed)) << c.path;
}

TEST(CsvLines, LineHoldsFirstFiveCellsAsTheyStand)
{
    // Cells past the fifth are dropped, and a shorter row is padded with empty fields up to five.
    EXPECT_EQ(csvLine({"1", "Cold Room", "E0040100000A0B0C", "2008/05/22", "10:11:12", "21.50", "55.00", "      v"}),
              "1,Cold Room,E0040100000A0B0C,2008/05/22,10:11:12");
    EXPECT_EQ(csvLine({"2", "Freezer", "E0040100000A0B0D"}), "2,Freezer,E0040100000A0B0D,,");
}

TEST(CsvLines, ReadSplitsAtEveryKindOfLineEnd)
{
    const QString path = test::freshFolder("csv") + "/lines.csv";
    // The doubled CRLF gives one empty line between d and e, and a last line without a line end
    // still counts.
    writeAll(path, "a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(readCsvLines(path), QStringList({"a", "b", "c", "d", "", "e"}));
    writeAll(path, "");
    // An empty file gives an empty list, while a missing one gives no value at all.
    EXPECT_EQ(readCsvLines(path), QStringList());
    EXPECT_FALSE(readCsvLines(path + ".missing").has_value());
}

TEST(CsvLines, RowsSkipShortLinesAndNumberWithFourDigits)
{
    // Lines with fewer than five fields are skipped, the empty one too. Extra fields are dropped
    // and spaces kept, and the first field becomes a running number from the given start: 4, 5, 6.
    const QStringList lines{
        "1,Cold Room,E0040100000A0B0C,2008/05/22,10:11:12",
        "2,Short,E0040100000A0B0D,2008/05/22",
        "",
        "3,Extra,E0040100000A0B0E,2008/05/23,08:00:00,ignored,too",
        "4, padded ,UID,,",
    };
    const QList<QStringList> expected{
        {"0004", "Cold Room", "E0040100000A0B0C", "2008/05/22", "10:11:12"},
        {"0005", "Extra", "E0040100000A0B0E", "2008/05/23", "08:00:00"},
        {"0006", " padded ", "UID", "", ""},
    };
    EXPECT_EQ(rowsFromCsvLines(lines, 4), expected);
}

TEST(CsvWrite, WritesCrLfLinesWithoutTitleAndCreatesFolders)
{
    const QString path = test::freshFolder("csv") + "/sub/deeper/out.csv";
    // Cells past the fifth are not written, and the missing parent folders are created.
    ASSERT_TRUE(writeCsvFile(path, {{"1", "A", "U1", "D", "T", "20.00", "50.00"}, {"2", "B", "U2", "", ""}}));
    EXPECT_EQ(readAll(path), QByteArray("1,A,U1,D,T\r\n2,B,U2,,\r\n"));
}

// A write that fails half way must leave the previous file exactly as it was:
// the file size limit makes the new content fail to land on disk.
TEST(CsvWrite, FailedWriteLeavesOldFileIntact)
{
    const QString path = test::freshFolder("csv") + "/keep.csv";
    writeAll(path, "1,old,U,D,T\r\n");

    QList<QStringList> rows;
    // 2000 lines of about 65 bytes each exceed the 4096-byte limit set below many times over.
    for (int i = 0; i < 2000; ++i)
        rows.append({QString::number(i), "A long enough tag name", "E0040100000A0B0C", "2008/05/22", "10:11:12"});

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeCsvFile(path, rows);
    // The limit and handler are restored right after the call, before any expectation can stop the
    // test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path), QByteArray("1,old,U,D,T\r\n"));
}

TEST(CsvWrite, FolderThatCannotBeCreatedFails)
{
    const QString blocker = test::freshFolder("csv") + "/plainfile";
    // A plain file stands where a folder is needed, so creating inside/ fails and the file itself
    // is left alone.
    writeAll(blocker, "x");
    EXPECT_FALSE(writeCsvFile(blocker + "/inside/out.csv", {{"1", "A", "U", "D", "T"}}));
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}
