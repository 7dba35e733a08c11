// The data log viewer's "Alarms" page, opened from the main window's
// "Alarm Log" for today and driven by the viewer's tag list and range.
#include "ui/AlarmLogPage.h"
#include "ColumnsInView.h"
#include "datalog/DataLog.h"
#include "datalog/LocalLogSource.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/JournalEvents.h"
#include "support/TestEnv.h"
#include "ui/DataLogViewer.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

// SetUp writes one data log record for each of these UIDs today, so both appear in the viewer's
// tag list.
const QString kFreezer = QStringLiteral("E004010000001111");
const QString kRoom = QStringLiteral("E004010000002222");

class AlarmLogPageTest : public ::testing::Test
{
protected:
    // Builds a fresh data folder with one reader in the settings and a record per tag. It also
    // journals five events: one yesterday at 23:00 and four today between 09:00 and 11:00.
    void SetUp() override
    {
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
        IniFile(context.paths.settingsFile).writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
        DataLog log(context.paths.dataLogFile);
        ASSERT_TRUE(log.openAppend());
        for (const QString &uid : {kFreezer, kRoom})
            log.append(LogRecord{uid == kFreezer ? "Freezer" : "Room", uid, today, "08:00:00", 25, 0, 1});
        log.closeAppend();

        AlarmJournal journal(context.paths.dataLogFile);
        // An ASSERT inside the lambda returns only from the lambda, so the remaining events are
        // still recorded after one fails.
        const auto add = [&](AlarmKind kind, const QString &uid, const QString &name, const QDateTime &time) {
            ASSERT_TRUE(journal.record(test::journalEvent(kind, uid, name, time)));
        };
        // Yesterday's 23:00 raise lies outside a range of today only; the first test later widens
        // the range to bring it in.
        add(AlarmKind::Raised, kFreezer, "Freezer", at(today.addDays(-1), 23, 0));
        add(AlarmKind::Raised, kFreezer, "Freezer", at(today, 9, 0));
        // A name with quotes and a comma, for the CSV quoting checked in the export test.
        add(AlarmKind::Raised, kRoom, "Room \"B\", east", at(today, 9, 30));
        // An empty uid marks an event of the reader rather than of a tag; it is listed under all
        // tags but not under one tag.
        add(AlarmKind::LinkLost, QString(), "Bench", at(today, 10, 0));
        add(AlarmKind::Cleared, kFreezer, "Freezer", at(today, 11, 0));
    }
    static QDateTime at(const QDate &day, int hour, int minute) { return QDateTime(day, QTime(hour, minute)); }
    // Each event as its kind text and hh:mm, in the page's order, so a single comparison checks
    // both the filter and the sort.
    static QStringList kinds(const AlarmLogPage &page)
    {
        QStringList list;
        for (const AlarmEvent &e : page.events())
            list << alarmKindText(e.kind) + QLatin1Char(' ') + e.time.toString("hh:mm");
        return list;
    }

    const QDate today = QDate::currentDate();
    AppContext context;
};

TEST_F(AlarmLogPageTest, AlarmLogOpensTodayForAllTagsNewestFirstAndATagNarrowsIt)
{
    MainWindow window(context);
    window.show();
    QAction *entry = window.findChild<QAction *>("mnuAlarmLog");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Alarm Log");
    // Triggering the entry opens the viewer on its Alarms tab, for today and for all tags.
    entry->trigger();

    auto *viewer = window.findChild<DataLogViewer *>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    AlarmLogPage &page = viewer->alarms();
    EXPECT_EQ(viewer->findChild<QTabWidget *>("pcMain")->currentWidget(), &page);
    EXPECT_EQ(viewer->findChild<QTabWidget *>("pcMain")->tabText(3), "Alarms");
    EXPECT_TRUE(page.findChild<QCheckBox *>("chkAllTags")->isChecked());
    EXPECT_EQ(kinds(page), (QStringList{"cleared 11:00", "link lost 10:00", "raised 09:30", "raised 09:00"}));
    auto *grid = page.findChild<QTableWidget *>("grdAlarms");
    ASSERT_EQ(grid->rowCount(), 4);
    // Row 1 is the 10:00 link lost: column 4 holds the kind, and column 3 holds the name, shown
    // unquoted.
    EXPECT_EQ(grid->item(1, 4)->text(), "link lost");
    EXPECT_EQ(grid->item(2, 3)->text(), "Room \"B\", east");
    // At the viewer's default size, the operator's column too.
    EXPECT_TRUE(test::allColumnsInView(*grid));

    // One tag: the one selected in the viewer's list.
    page.findChild<QCheckBox *>("chkAllTags")->setChecked(false);
    auto *tags = viewer->findChild<QTableWidget *>("grdUID");
    // The test does not fix the order of the tag list, so the Freezer row is found by its UID in
    // column 2.
    int freezerRow = tags->item(0, 2)->text() == kFreezer ? 0 : 1;
    tags->setCurrentCell(freezerRow, 1);
    viewer->grdUIDClick();
    // Only Freezer's events remain; the reader's link lost, with its empty uid, drops out.
    EXPECT_EQ(kinds(page), (QStringList{"cleared 11:00", "raised 09:00"}));

    // The range decides too: yesterday evening's raise.
    viewer->findChild<QDateEdit *>("dtStart")->setDate(today.addDays(-1));
    viewer->view();
    // Still newest first, so yesterday's 23:00 raise comes last.
    EXPECT_EQ(kinds(page), (QStringList{"cleared 11:00", "raised 09:00", "raised 23:00"}));
}

TEST_F(AlarmLogPageTest, ExportWritesWhatIsListedAsCsv)
{
    // Drives the page directly over a local source, with no viewer. The 09:15–10:30 range keeps
    // exactly Room's 09:30 raise and the 10:00 link lost.
    LocalLogSource source(context.paths.dataLogFile);
    AlarmLogPage page;
    page.setSource(&source, false);
    page.setRange(QString(), QString(), at(today, 9, 15), at(today, 10, 30));
    page.setAllTags(true);
    page.refresh();
    ASSERT_EQ(page.events().size(), 2);

    // Save starts with a name to take, like the viewer's other exports.
    const QString folder = test::freshFolder() + QLatin1Char('/');
    page.setExportFolder(folder);
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    // With all tags the name says "all tags"; the start and end fall on the same day, so the day
    // appears twice.
    EXPECT_EQ(page.proposedPath(), folder + QStringLiteral("Alarms_all tags_%1-%1.csv").arg(day));
    page.setRange(kRoom, QString(), at(today, 9, 15), at(today, 10, 30));
    page.setAllTags(false);
    // With one tag, its UID takes the place of "all tags".
    EXPECT_EQ(page.proposedPath(), folder + QStringLiteral("Alarms_%1_%2-%2.csv").arg(kRoom, day));
    page.setAllTags(true);
    // setRange above changed the uid, so the page is refreshed again for all tags before
    // exporting.
    page.refresh();

    QSignalSpy exported(&page, &AlarmLogPage::exported);
    const QString path = test::freshFolder() + QStringLiteral("/alarms.csv");
    ASSERT_TRUE(page.exportTo(path));
    EXPECT_EQ(exported.size(), 1);
    EXPECT_EQ(exported.value(0).value(0).toString(), path) << "says where it saved";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line ends in CRLF, so the last separator leaves an empty final element: the header, two
    // rows and "".
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "No,Time,UID,Name,Event,Quantity,Bound,Value,Limit,Operator,Detail,Comment");
    // No 4 is the link lost's place among SetUp's five events, in the order they were added. Its
    // UID and value are empty, and rows come newest first.
    EXPECT_EQ(lines[1],
              QStringLiteral("4,%1,,Bench,link lost,none,none,,30,anna,,").arg(isoTimeWithOffset(at(today, 10, 0))));
    // The name holding a comma and quotes is enclosed in quotes, with each inner quote doubled.
    EXPECT_EQ(lines[2], QStringLiteral("3,%1,%2,\"Room \"\"B\"\", east\",raised,temperature,high,31.5,30,anna,,")
                            .arg(isoTimeWithOffset(at(today, 9, 30)), kRoom));
    EXPECT_EQ(lines[3], "");

    // A path inside a folder that does not exist fails, and no second exported signal is sent.
    EXPECT_FALSE(page.exportTo(test::freshFolder() + QStringLiteral("/missing/alarms.csv")));
    EXPECT_EQ(exported.size(), 1);
}

TEST_F(AlarmLogPageTest, AnAcknowledgementsCommentIsListedAndExported)
{
    // At 09:05 it falls inside the 09:00–09:10 window for Freezer, together with the 09:00 raise,
    // which gives two rows.
    AlarmEvent acknowledged = test::journalEvent(AlarmKind::Acknowledged, kFreezer, "Freezer", at(today, 9, 5));
    acknowledged.comment = QStringLiteral("door open, \"closed\" it");
    ASSERT_TRUE(AlarmJournal(context.paths.dataLogFile).record(acknowledged));
    LocalLogSource source(context.paths.dataLogFile);
    AlarmLogPage page;
    page.setSource(&source, false);
    page.setRange(kFreezer, QString(), at(today, 9, 0), at(today, 9, 10));
    page.refresh();
    auto *grid = page.findChild<QTableWidget *>("grdAlarms");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(11)->text(), "Comment");
    // Newest first puts the 09:05 acknowledgement in row 0; column 11 shows the comment exactly as
    // written.
    EXPECT_EQ(grid->item(0, 11)->text(), "door open, \"closed\" it");

    const QString path = test::freshFolder() + QStringLiteral("/alarms.csv");
    ASSERT_TRUE(page.exportTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In the CSV the comment is the last field, quoted because of its comma, with its inner quotes
    // doubled.
    EXPECT_TRUE(
        QString::fromUtf8(file.readAll())
            .split(QStringLiteral("\r\n"))
            .value(1)
            .endsWith(QStringLiteral(",acknowledged,temperature,high,31.5,30,anna,,\"door open, \"\"closed\"\" it\"")));
}

} // namespace
} // namespace plova
