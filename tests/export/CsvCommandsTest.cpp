/*
 * Drives CsvCommands' save, load and file-choice commands against a real TagListModel and
 * selection. The dialog, overwrite and failure prompts are replaced by lambdas that log what they
 * were shown and reply from fixture fields. Each test sets answer and overwrite before calling
 * save() or load(). It then checks the return value, currentFile(), the bytes on disk, the grid's
 * rows and titles, and the logged dialog states. Saves keep only the first five cells of each row,
 * and loads number the appended rows with four digits, counting on from the rows already there.
 */
#include "export/CsvCommands.h"

#include "monitor/TagListModel.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace plova;
using test::fileBytes;
using test::writeBytes;

namespace {

const QStringList kGridTitles{"NO", "Name", "UID", "Date", "Time", "Temperature", "Humidity", "Selected"};

// Reads every column of one row through the model's default display role, so a test can compare a
// whole row as it would show.
QStringList rowText(const TagListModel &grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.columnCount(); ++c)
        cells << grid.index(row, c).data().toString();
    return cells;
}

// Header captions as the grid reports them, used to tell whether a load kept the eight titles or
// set the six-column ones.
QStringList titles(const TagListModel &grid)
{
    QStringList titles;
    for (int c = 0; c < grid.columnCount(); ++c)
        titles << grid.headerData(c, Qt::Horizontal).toString();
    return titles;
}

// The main grid's tag list with its eight titles and a selection on it, and
// commands whose dialogs answer from a script and remember what they were
// shown.
class CsvCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash lets tests build file paths by plain concatenation.
        folder = test::freshFolder("data") + "/";
        CsvPrompts prompts;
        // Every prompt logs its argument before replying, so a test can check both what the
        // commands asked and that they asked at all; an empty answer acts as a cancelled dialog.
        prompts.askSaveName = [this](const FileDialogState &shown) {
            saveShown.append(shown);
            return answer;
        };
        prompts.askOpenName = [this](const FileDialogState &shown) {
            openShown.append(shown);
            return answer;
        };
        prompts.confirmOverwrite = [this](const QString &question) {
            questions << question;
            return overwrite;
        };
        // Path and reason go in as two entries, so one failure grows the list by two.
        prompts.reportWriteFailure = [this](const QString &path, const QString &reason) { failures << path << reason; };
        // Plova.csv in the data folder stays the current file until a dialog answer replaces it.
        commands = std::make_unique<CsvCommands>(folder + "Plova.csv", folder, prompts);
    }

    void addTag(const QStringList &cells) { grid.appendRows({cells}); }

    void addThreeTags()
    {
        // The first two tags fill all eight columns; the Office tag has only NO, Name and UID, so
        // its saved line ends in two empty fields.
        addTag({"1", "Cold Room", "E004010000000001", "2008/05/22", "10:11:12", "21.50", "55.00", "      v"});
        addTag({"2", "Freezer", "E004010000000002", "2008/05/22", "10:11:13", "-18.25", "", "      v"});
        addTag({"3", "Office", "E004010000000003", "", "", "", "", ""});
    }

    // Reader name and date feed the proposed save name, Reader001_20080522, which the dialog shows
    // only once the current file exists.
    bool save() { return commands->save(grid, "Reader001", QDate(2008, 5, 22)); }
    CsvAppended load() { return commands->load(grid, selection); }

    QString folder;
    TagListModel grid;
    // Bound to the grid; a load moves its current index.
    QItemSelectionModel selection{&grid};
    std::unique_ptr<CsvCommands> commands;
    QString answer;
    // True by default, so saving over an existing file goes ahead unless a test answers no.
    bool overwrite = true;
    QList<FileDialogState> saveShown, openShown;
    QStringList questions;
    QStringList failures;
};

// What saving addThreeTags() writes: five comma-separated fields per row, CRLF line ends and no
// title line; temperature, humidity and the selection mark are dropped.
const QByteArray kThreeTagLines = "1,Cold Room,E004010000000001,2008/05/22,10:11:12\r\n"
                                  "2,Freezer,E004010000000002,2008/05/22,10:11:13\r\n"
                                  "3,Office,E004010000000003,,\r\n";

} // namespace

TEST_F(CsvCommandsTest, SaveWritesFiveFieldsPerTagUnderFixedName)
{
    addThreeTags();
    // The name has no "csv" in it, so ".CSV" is appended, and the fixed name becomes the current
    // file.
    answer = folder + "readings";
    ASSERT_TRUE(save());
    EXPECT_EQ(commands->currentFile(), folder + "readings.CSV");
    EXPECT_EQ(fileBytes(folder + "readings.CSV"), kThreeTagLines);
    EXPECT_TRUE(questions.isEmpty());

    // This name already contains "csv", so it is used as given.
    answer = folder + "my_csv_data";
    ASSERT_TRUE(save());
    EXPECT_EQ(commands->currentFile(), folder + "my_csv_data");
    EXPECT_EQ(fileBytes(folder + "my_csv_data"), kThreeTagLines);
}

// A full disk: the save fails, says why, and the old file stays whole.
TEST_F(CsvCommandsTest, FailedSaveLeavesTheOldFileAndSaysWhy)
{
    addThreeTags();
    const QString path = folder + "existing.csv";
    const QByteArray old = "1,Kept,E004010000000009,2008/05/21,09:00:00\r\n";
    writeBytes(path, old);
    answer = path;
    {
        // The limit equals the old file's size, so the longer new content cannot fit; the limit
        // ends with this block, before the retry below.
        test::FileSizeLimit fullDisk(old.size());
        EXPECT_FALSE(save());
    }
    EXPECT_EQ(fileBytes(path), old);
    // Hidden files are listed too, so nothing else may be left in the folder after the failure,
    // hidden or not.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"existing.csv"});
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0], path);
    EXPECT_TRUE(failures[1].contains("File too large")) << failures[1].toStdString();

    // With the limit gone, the same answer succeeds and reports no new failure.
    EXPECT_TRUE(save());
    EXPECT_EQ(fileBytes(path), kThreeTagLines);
    EXPECT_EQ(failures.size(), 2);
}

TEST_F(CsvCommandsTest, SaveDialogProposesReaderAndDayOnlyWhenCurrentFileExists)
{
    addThreeTags();
    // An empty answer cancels; the current file Plova.csv does not exist yet, so the dialog opens
    // in the start folder with no proposed name.
    answer.clear();
    EXPECT_FALSE(save());
    ASSERT_EQ(saveShown.size(), 1);
    EXPECT_EQ(saveShown[0].folder, folder);
    EXPECT_EQ(saveShown[0].fileName, "");

    const QString elsewhere = test::freshFolder("elsewhere");
    answer = elsewhere + "/first.csv";
    // The first save shows the second dialog and creates first.csv; the next save's dialog, the
    // third, finds that file current and so proposes the reader and day in its folder.
    ASSERT_TRUE(save());
    ASSERT_TRUE(save());
    ASSERT_EQ(saveShown.size(), 3);
    EXPECT_EQ(saveShown[2].folder, elsewhere);
    EXPECT_EQ(saveShown[2].fileName, "Reader001_20080522");
}

TEST_F(CsvCommandsTest, SaveAsksBeforeOverwritingAndNoLeavesFileUntouched)
{
    addThreeTags();
    const QString path = folder + "existing.csv";
    writeBytes(path, "old content\r\n");
    answer = path;

    overwrite = false;
    EXPECT_FALSE(save());
    EXPECT_EQ(fileBytes(path), QByteArray("old content\r\n"));
    // The exact wording is part of what is checked.
    EXPECT_EQ(questions, QStringList{"File Exists , cover it ?"});

    overwrite = true;
    EXPECT_TRUE(save());
    EXPECT_EQ(fileBytes(path), kThreeTagLines);
}

TEST_F(CsvCommandsTest, SaveWithoutTagRowsOrCancelledDoesNothing)
{
    // With no rows, the command returns before showing any dialog.
    answer = folder + "never.csv";
    EXPECT_FALSE(save());
    EXPECT_TRUE(saveShown.isEmpty());

    addThreeTags();
    answer.clear();
    EXPECT_FALSE(save());
    // A cancelled save leaves both the current file and the folder untouched.
    EXPECT_EQ(commands->currentFile(), folder + "Plova.csv");
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(CsvCommandsTest, LoadAppendsAfterTagsWithFourDigitNumbers)
{
    addTag({"1", "Kept", "E004010000000009", "", "", "", "", ""});
    addTag({"2", "Kept too", "E00401000000000A", "", "", "", "", ""});
    const QString path = folder + "in.csv";
    // The four-field line is skipped, so only two rows are appended, numbered on from the two
    // already in the grid.
    writeBytes(path, "1,Cold Room,E004010000000001,2008/05/22,10:11:12\r\n"
                     "2,Four,Fields,Only\r\n"
                     "3,Freezer,E004010000000002,2008/05/23,00:00:01\r\n");
    answer = path;

    const CsvAppended appended = load();
    // first and last are the new rows' 1-based positions: rows 3 and 4 after two existing rows.
    EXPECT_EQ(appended.first, 3);
    EXPECT_EQ(appended.last, 4);
    EXPECT_EQ(titles(grid), kGridTitles);
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(rowText(grid, 0)[0], "1");
    EXPECT_EQ(rowText(grid, 1)[0], "2");
    // Loaded rows get only the five file fields, with the first one renumbered; the remaining
    // three cells stay empty.
    EXPECT_EQ(rowText(grid, 2),
              QStringList({"0003", "Cold Room", "E004010000000001", "2008/05/22", "10:11:12", "", "", ""}));
    EXPECT_EQ(rowText(grid, 3),
              QStringList({"0004", "Freezer", "E004010000000002", "2008/05/23", "00:00:01", "", "", ""}));
    // After the load, the current cell is the first row's Name column.
    EXPECT_EQ(selection.currentIndex().row(), 0);
    EXPECT_EQ(selection.currentIndex().column(), 1);
}

TEST_F(CsvCommandsTest, LoadIntoEmptyGridUsesSixColumnTitles)
{
    const QString path = folder + "in.csv";
    writeBytes(path, "7,Cold Room,E004010000000001,2008/05/22,10:11:12\r\n");
    answer = path;

    const CsvAppended appended = load();
    EXPECT_EQ(appended.first, 1);
    EXPECT_EQ(appended.last, 1);
    // In an empty grid the load sets these six titles, and each row holds six cells: the five
    // fields plus one empty cell.
    EXPECT_EQ(titles(grid), QStringList({"NO", "UID", "Date", "Time", "Temperature", "Humidity"}));
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(rowText(grid, 0), QStringList({"0001", "Cold Room", "E004010000000001", "2008/05/22", "10:11:12", ""}));
}

TEST_F(CsvCommandsTest, LoadOfMissingOrEmptyFileChangesNothing)
{
    addThreeTags();
    // A missing file still becomes the current file, with .CSV appended, though nothing reaches
    // the grid.
    answer = folder + "absent";
    EXPECT_EQ(load().first, 0);
    EXPECT_EQ(commands->currentFile(), folder + "absent.CSV");

    writeBytes(folder + "empty.csv", "");
    answer = folder + "empty.csv";
    // An empty file yields no lines, so the grid keeps its three rows.
    EXPECT_EQ(load().first, 0);
    EXPECT_EQ(grid.rowCount(), 3);
}

TEST_F(CsvCommandsTest, LoadDialogProposesCurrentNameWithoutFolderAndExtension)
{
    const struct
    {
        const char *current;
        const char *proposed;
    } cases[] = {{"Plova.csv", "Plova"}, {"my_csv_data", ""}};
    for (const auto &c : cases) {
        writeBytes(folder + c.current, "");
        answer = folder + c.current;
        // The first load's dialog shows the previous current file and the second shows the one the
        // first load picked, so the last entry tests this case's own name.
        load();
        load();
        ASSERT_GE(openShown.size(), 2);
        // The load dialog gets the folder without the trailing slash.
        EXPECT_EQ(openShown.last().folder, QDir::cleanPath(folder));
        EXPECT_EQ(openShown.last().fileName, QString(c.proposed)) << c.current;
    }
}

TEST_F(CsvCommandsTest, SavedGridLoadsBackUnderItsOwnTitles)
{
    addThreeTags();
    answer = folder + "round.csv";
    ASSERT_TRUE(save());

    // answer still names round.csv, so the load reads back what was just saved, and the three new
    // rows follow the original three as rows 4 to 6.
    const CsvAppended appended = load();
    EXPECT_EQ(appended.first, 4);
    EXPECT_EQ(appended.last, 6);
    for (int r = 0; r < 3; ++r) {
        const QStringList saved = rowText(grid, r);
        const QStringList loaded = rowText(grid, r + 3);
        // Numbers are rewritten rather than read from the file: rows 4 to 6 become 0004 to 0006.
        EXPECT_EQ(loaded[0], QString("%1").arg(r + 4, 4, 10, QChar('0')));
        EXPECT_EQ(loaded.mid(1, 4), saved.mid(1, 4));
        // Temperature, humidity and the selection mark do not survive the round trip.
        EXPECT_EQ(loaded.mid(5), QStringList({"", "", ""}));
    }
}

TEST_F(CsvCommandsTest, FileCommandOnlyChoosesTheName)
{
    answer.clear();
    // Unlike save, the file command proposes the whole current path as the name.
    commands->chooseFile();
    ASSERT_EQ(saveShown.size(), 1);
    EXPECT_EQ(saveShown[0].fileName, folder + "Plova.csv");
    EXPECT_EQ(commands->currentFile(), folder + "Plova.csv");

    answer = folder + "chosen";
    // The answer is taken as given: no .CSV is appended, and no file is created.
    commands->chooseFile();
    EXPECT_EQ(commands->currentFile(), folder + "chosen");
    EXPECT_FALSE(QFile::exists(folder + "chosen"));
}
