// The data log viewer's "Audit Trail" page: the changes in the viewer's
// range, newest first, of every subject or the selected tag's, and their
// export to CSV.
#include "ui/AuditTrailPage.h"
#include "datalog/AlarmEvent.h"
#include "datalog/DataLog.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"
#include "ui/DataLogViewer.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace plova {
namespace {

// Two tag UIDs; audit rows name only the first as their subject, while both get one reading in the
// data log.
const QString kFreezer = QStringLiteral("E004010000001111");
const QString kRoom = QStringLiteral("E004010000002222");

class AuditTrailPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
        IniFile(context.paths.settingsFile).writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
        // One reading per tag today at 08:00 puts both tags in the viewer's tag grid; the audit
        // rows below go into the same data log file.
        DataLog log(context.paths.dataLogFile);
        ASSERT_TRUE(log.openAppend());
        for (const QString &uid : {kFreezer, kRoom})
            log.append(LogRecord{uid == kFreezer ? "Freezer" : "Room", uid, today, "08:00:00", 25, 0, 1});
        log.closeAppend();

        AuditTrail trail(context.paths.dataLogFile);
        const auto add = [&](const QDateTime &time, const char *what, const QString &subject, const QString &old,
                             const QString &now) {
            // ASSERT inside the lambda returns only from the lambda, so a failed record is
            // reported while SetUp goes on.
            ASSERT_TRUE(trail.record({0, time, "anna", "plova", what, subject, old, now}));
        };
        // Yesterday at 23:00 lies outside a range of today and shows only once the start date
        // moves back a day; its new value holds quotes and a comma for the CSV test.
        add(at(today.addDays(-1), 23, 0), "tag renamed", kFreezer, "Freezer", "Freezer \"A\", left");
        add(at(today, 9, 0), "tag limits", kFreezer, "", "-25,-15,,,0");
        // An empty subject, so the tag-only filter drops this row.
        add(at(today, 9, 30), "alarm settings", "", "Command=", "Command=notify");
        // The subject is a reader name rather than a tag, so the tag-only filter drops this row
        // too.
        add(at(today, 10, 0), "reader added", "Bench", "", "Bench,1,127.0.0.1,4001,0,0,0");
    }
    // QDateTime built from a date and time is local time; the export test formats the same values
    // with isoTimeWithOffset to get the expected text.
    static QDateTime at(const QDate &day, int hour, int minute) { return QDateTime(day, QTime(hour, minute)); }
    // Reduces each listed entry to its what and hh:mm, so one short string shows both the order
    // and the content.
    static QStringList listed(const AuditTrailPage &page)
    {
        QStringList list;
        for (const AuditEntry &e : page.entries())
            list << e.what + QLatin1Char(' ') + e.time.toString("hh:mm");
        return list;
    }

    const QDate today = QDate::currentDate();
    AppContext context;
};

TEST_F(AuditTrailPageTest, ListsTheRangeNewestFirstAndTheSelectedTagOnlyWhenAsked)
{
    MainWindow window(context);
    window.show();
    window.findChild<QAction *>("mnuAlarmLog")->trigger(); // the viewer, for today
    auto *viewer = window.findChild<DataLogViewer *>();
    ASSERT_NE(viewer, nullptr);
    AuditTrailPage &page = viewer->auditTrail();
    auto *pages = viewer->findChild<QTabWidget *>("pcMain");
    EXPECT_EQ(pages->tabText(pages->indexOf(&page)), "Audit Trail");
    // Three of the four rows, newest first: yesterday's rename falls before the range.
    EXPECT_EQ(listed(page), (QStringList{"reader added 10:00", "alarm settings 09:30", "tag limits 09:00"}));
    auto *grid = page.findChild<QTableWidget *>("grdAudit");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 2)->text(), "anna");
    EXPECT_EQ(grid->item(0, 3)->text(), "plova");
    // Row 1 is the alarm settings change; columns 6 and 7 hold the old and new values, in the same
    // order as the export header.
    EXPECT_EQ(grid->item(1, 6)->text(), "Command=");
    EXPECT_EQ(grid->item(1, 7)->text(), "Command=notify");

    auto *tags = viewer->findChild<QTableWidget *>("grdUID");
    // The row order of the tag grid is not fixed, so column 2 of row 0 is read to find the
    // freezer's row.
    tags->setCurrentCell(tags->item(0, 2)->text() == kFreezer ? 0 : 1, 1);
    viewer->grdUIDClick();
    EXPECT_EQ(listed(page).size(), 3) << "every subject unless asked";
    // Checking the box refilters at once, without a view() call, down to the freezer's single row
    // today.
    page.findChild<QCheckBox *>("chkAuditTagOnly")->setChecked(true);
    EXPECT_EQ(listed(page), QStringList{"tag limits 09:00"});

    // The new start date takes effect only when view() reloads; the tag-only box stays checked, so
    // both freezer rows show, newest first.
    viewer->findChild<QDateEdit *>("dtStart")->setDate(today.addDays(-1));
    viewer->view();
    EXPECT_EQ(listed(page), (QStringList{"tag limits 09:00", "tag renamed 23:00"}));
}

TEST_F(AuditTrailPageTest, ExportWritesWhatIsListedAsCsv)
{
    AuditTrailPage page(context.paths.dataLogFile);
    // The range from 22:00 yesterday to 09:15 today holds the 23:00 rename and the 09:00 limits
    // and leaves out 09:30 and 10:00.
    page.setRange(QString(), at(today.addDays(-1), 22, 0), at(today, 9, 15));
    page.refresh();
    ASSERT_EQ(page.entries().size(), 2);
    const QString folder = test::freshFolder() + QLatin1Char('/');
    page.setExportFolder(folder);
    // The proposed name joins the range's first and last dates in yyyyMMdd, for example
    // Audit_<yesterday>-<today>.csv in the chosen folder.
    EXPECT_EQ(page.proposedPath(), folder
                                       + QStringLiteral("Audit_%1-%2.csv")
                                             .arg(today.addDays(-1).toString(QStringLiteral("yyyyMMdd")),
                                                  today.toString(QStringLiteral("yyyyMMdd"))));

    // One successful exportTo must emit exported exactly once.
    QSignalSpy exported(&page, &AuditTrailPage::exported);
    const QString path = folder + QStringLiteral("audit.csv");
    ASSERT_TRUE(page.exportTo(path));
    EXPECT_EQ(exported.size(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Rows end in CRLF, so splitting on it leaves an empty string after the last row: header, two
    // rows, empty.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "No,Time,Login,Program,What,Subject,Old value,New value");
    // A value a spreadsheet would take for a formula stays text.
    EXPECT_EQ(lines[1], QStringLiteral("2,%1,anna,plova,tag limits,%2,,\"'-25,-15,,,0\"")
                            .arg(isoTimeWithOffset(at(today, 9, 0)), kFreezer));
    // The No column carries the entry number, 2 then 1 in newest-first order; the quotes inside
    // the value are doubled and the whole field is quoted because it holds a comma.
    EXPECT_EQ(lines[2], QStringLiteral("1,%1,anna,plova,tag renamed,%2,Freezer,\"Freezer \"\"A\"\", left\"")
                            .arg(isoTimeWithOffset(at(today.addDays(-1), 23, 0)), kFreezer));
    EXPECT_EQ(lines[3], "");
}

} // namespace
} // namespace plova
