// Every change made through the windows leaves one row in the data log's
// audit trail, with who made it, the value before and after; a change that
// changes nothing leaves none.
#include "datalog/AuditTrail.h"
#include "ModalDriver.h"
#include "alarm/LoginName.h"
#include "datalog/DataLog.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/TagLimitStore.h"
#include "support/TestEnv.h"
#include "ui/AlarmSettingsDialog.h"
#include "ui/CentralSettingsDialog.h"
#include "ui/MainWindow.h"
#include "ui/ReaderDialog.h"
#include "ui/ReaderListWindow.h"
#include "ui/TagLimitsDialog.h"
#include "ui/TagWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::answerMessage;
using test::click;
using test::whenModal;

// Settings lines for two readers, kept under MX530 as NAME001 and NAME002; the audit rows quote
// them unchanged as old values.
const char *const kReader1 = "Reader001,0,/dev/ttyS0,115200,n,8,1";
const char *const kReader2 = "Second,1,127.0.0.1,5001,0,0,0";
const QString kTagA = QStringLiteral("000000000000000A");
const QString kTagB = QStringLiteral("000000000000000B");

class AuditTrailTest : public ::testing::Test
{
protected:
    // A fresh documents folder: two readers, the second in use, and tags A
    // and B, B with limits of its own.
    void prepare()
    {
        // prepare runs once per case, so the previous case's window is dropped and the context
        // reset before a new folder is made.
        window.reset();
        context = AppContext();
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
        // One IniFile over the settings path serves every write below.
        const IniFile file = settings();
        file.writeString("MX530", "NAME001", kReader1);
        file.writeString("MX530", "NAME002", kReader2);
        file.writeString("MAIN", "READER", QStringLiteral("NAME002,") + kReader2);
        file.writeString("Tag", "0001", "NAME001,A," + kTagA);
        file.writeString("Tag", "0002", "NAME001,B," + kTagB);
        // Only B has its own limits, which is why each clear case ends with a tag limits row for B
        // with an empty new value.
        ASSERT_TRUE(TagLimitStore(file).set(kTagB, *TagLimits::parse("2,8,,,0")));
        // The window is built after the file is complete, so it starts with these readers, tags
        // and limits.
        window = std::make_unique<MainWindow>(context);
        window->show();
    }

    IniFile settings() const { return IniFile(context.paths.settingsFile); }

    void trigger(const char *action) const
    {
        auto *found = window->findChild<QAction *>(QString::fromLatin1(action));
        // ASSERT in a void helper returns only from the helper; the case then goes on without the
        // action.
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    // The reader list opened from the main window; body works on it.
    void withReaderList(const std::function<void(ReaderListWindow *)> &body) const
    {
        // done is set only if the handler ran, so the EXPECT below catches a list that never
        // opened modally.
        bool done = false;
        whenModal<ReaderListWindow>([&](ReaderListWindow *list) {
            body(list);
            // body may already have closed the list; btnExit is clicked only if the list is still
            // showing.
            if (list->isVisible())
                click(list, "btnExit");
            done = true;
        });
        window->btnReaderClick();
        EXPECT_TRUE(done);
    }

    // The tag window opened from the main window; body works on it before
    // it closes (and saves).
    void withTagWindow(const std::function<void(TagWindow *)> &body) const
    {
        bool done = false;
        whenModal<TagWindow>([&](TagWindow *tags) {
            body(tags);
            click(tags, "btnExit");
            done = true;
        });
        window->btnTagClick();
        EXPECT_TRUE(done);
    }

    // The rows, oldest first, as "what|subject|old|new"; each was made by
    // this login in this program.
    QStringList rows() const
    {
        // The query runs from a day back to five seconds ahead, so every row stamped during this
        // case falls inside it.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList texts;
        for (const AuditEntry &entry : queryAuditTrail(context.paths.dataLogFile, now.addDays(-1), now.addSecs(5))) {
            EXPECT_EQ(entry.login, loginName());
            EXPECT_EQ(entry.program, QStringLiteral("plova"));
            EXPECT_TRUE(entry.time.isValid());
            // prepend reverses the query's order to oldest first; fields are joined with '|', so
            // an empty field shows as two bars together, as in "sub-zero temperatures||0|1" with
            // an empty subject, old value 0 and new value 1.
            texts.prepend(QStringList{entry.what, entry.subject, entry.oldValue, entry.newValue}.join(u'|'));
        }
        return texts;
    }

    AppContext context;
    std::unique_ptr<MainWindow> window;
};

TEST_F(AuditTrailTest, EachChangeWritesOneRowAndNoChangeNone)
{
    // The alarm section as text with its default values: a change's row holds this as the old
    // value and the edited text as the new value.
    const QString alarmDefaults = QStringLiteral("TemperatureDeadband=0.5; HumidityDeadband=1; NoReadingSeconds=120; "
                                                 "LinkLossSeconds=10; Command=; FrontOnEveryBlink=1; AskForComment=0");
    const QString centralDefaults = QStringLiteral("Station=; Host=; Port=5432; Database=plova; User=; SslMode=prefer");
    // Selects the tag's row in the main window's grid, registers the limits dialog handler, then
    // opens the dialog from the menu; edit runs before OK.
    const auto tagLimits = [this](int row, const std::function<void(TagLimitsDialog *)> &edit) {
        auto *grid = window->findChild<QAbstractItemView *>(QStringLiteral("grdUID"));
        grid->setCurrentIndex(grid->model()->index(row, 1));
        whenModal<TagLimitsDialog>([edit](TagLimitsDialog *dialog) {
            edit(dialog);
            dialog->btnOKClick();
        });
        trigger("mnuTagLimits");
    };
    // A null noReading presses OK with nothing edited, which must leave no row.
    const auto alarmSettings = [this](const char *noReading) {
        whenModal<AlarmSettingsDialog>([noReading](AlarmSettingsDialog *dialog) {
            if (noReading)
                dialog->findChild<QLineEdit *>(QStringLiteral("edNoReading"))->setText(QString::fromLatin1(noReading));
            dialog->btnOKClick();
        });
        trigger("mnuAlarmSettings");
    };
    // Same pattern as alarmSettings: a null station presses OK with nothing edited.
    const auto centralSettings = [this](const char *station) {
        whenModal<CentralSettingsDialog>([station](CentralSettingsDialog *dialog) {
            if (station)
                dialog->findChild<QLineEdit *>(QStringLiteral("edStation"))->setText(QString::fromLatin1(station));
            dialog->btnOKClick();
        });
        trigger("mnuCentral");
    };
    // Only selects a row in the reader grid; the button clicked afterwards acts on that row.
    const auto readerRow = [](ReaderListWindow *list, int row) {
        list->findChild<QTableWidget *>(QStringLiteral("grdReader"))->setCurrentCell(row, 0);
    };
    // Only registers the ReaderDialog handler; the Add or Edit click that follows opens the dialog
    // it answers.
    const auto renameReader = [](const char *name) {
        whenModal<ReaderDialog>([name](ReaderDialog *setup) {
            setup->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QString::fromLatin1(name));
            click(setup, "btnOk");
        });
    };
    // The old text is selected first so the typed name replaces it, and Return ends the edit with
    // real key events.
    const auto nameTag = [](TagWindow *tags, const QString &name) {
        auto *box = tags->findChild<QLineEdit *>(QStringLiteral("edtName"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, name);
        QTest::keyClick(box, Qt::Key_Return);
    };

    // Each case runs on a fresh folder and lists the rows it must leave, oldest first; an empty
    // list means the action changed nothing and must write nothing.
    const struct
    {
        const char *change;
        std::function<void()> make;
        QStringList rows;
    } cases[] = {
        {"a tag's own limits",
         [&] {
             // Tag A has no limits of its own; the refrigerator preset gives it 2,8,,,0, the same
             // text as B's limits.
             tagLimits(0, [](TagLimitsDialog *d) {
                 d->findChild<QPushButton *>(QStringLiteral("btnPresetRefrigerator"))->click();
             });
         },
         {"tag limits|" + kTagA + "||2,8,,,0"}},
        {"a tag's own limits left as they were", [&] { tagLimits(1, [](TagLimitsDialog *) {}); }, {}},
        {"sub-zero temperatures", [&] { trigger("mnuSubZero"); }, {"sub-zero temperatures||0|1"}},
        {"alarm settings",
         [&] { alarmSettings("300"); },
         {"alarm settings||" + alarmDefaults + "|"
          + QString(alarmDefaults).replace("NoReadingSeconds=120", "NoReadingSeconds=300")}},
        {"alarm settings left as they were", [&] { alarmSettings(nullptr); }, {}},
        {"central settings",
         [&] { centralSettings("Cold room"); },
         {"central settings||" + centralDefaults + "|"
          + QString(centralDefaults).replace("Station=;", "Station=Cold room;")}},
        {"a reader added",
         [&] {
             // A new reader's port is the first serial port choice, so the expected row is built
             // from serialPortChoices() rather than fixed text.
             withReaderList([&](ReaderListWindow *list) {
                 renameReader("Third");
                 click(list, "btnAdd");
             });
         },
         {"reader added|Third||Third,0," + serialPortChoices().first() + ",115200,n,8,1"}},
        {"a reader changed",
         [&] {
             withReaderList([&](ReaderListWindow *list) {
                 // Row 1 is NAME002, the reader in use, so the rename also changes the MAIN READER
                 // value.
                 readerRow(list, 1);
                 renameReader("Dock");
                 click(list, "btnEdit");
             });
         },
         // Still the reader in use, stored anew: part of the same change.
         {"reader changed|Dock|" + QString::fromLatin1(kReader2) + "|Dock,1,127.0.0.1,5001,0,0,0"}},
        {"a reader edited without a change",
         [&] {
             withReaderList([&](ReaderListWindow *list) {
                 readerRow(list, 1);
                 // OK with every field unchanged, so Edit must write no row.
                 whenModal<ReaderDialog>([](ReaderDialog *setup) { click(setup, "btnOk"); });
                 click(list, "btnEdit");
             });
         },
         {}},
        {"a reader removed",
         [&] {
             withReaderList([&](ReaderListWindow *list) {
                 readerRow(list, 0);
                 // The answer is registered before the click whose removal question it answers.
                 answerMessage(QMessageBox::Yes);
                 click(list, "btnDelete");
             });
         },
         {QStringLiteral("reader removed|Reader001|") + kReader1 + "|"}},
        {"another reader in use",
         [&] {
             withReaderList([&](ReaderListWindow *list) {
                 // Row 0 is the reader not in use; selecting it writes one active reader row with
                 // the old and new MAIN READER values.
                 readerRow(list, 0);
                 click(list, "btnSelect");
             });
         },
         {QStringLiteral("active reader|Reader001|NAME002,") + kReader2 + "|NAME001," + kReader1}},
        {"the same reader selected again",
         [&] {
             withReaderList([&](ReaderListWindow *list) {
                 // Row 1 is already in use, so selecting it again changes nothing.
                 readerRow(list, 1);
                 click(list, "btnSelect");
             });
         },
         {}},
        {"a tag renamed",
         [&] { withTagWindow([&](TagWindow *tags) { nameTag(tags, "Freezer"); }); },
         {"tag renamed|" + kTagA + "|A|Freezer"}},
        {"the tag window closed without a change", [&] { withTagWindow([](TagWindow *) {}); }, {}},
        {"the tag window's Clear All",
         [&] {
             // Clear All on the tag window removes both tags and B's own limits: three rows, tag
             // A, tag B, then B's limits.
             withTagWindow([](TagWindow *tags) {
                 answerMessage(QMessageBox::Yes);
                 click(tags, "btnClear");
             });
         },
         {"tag removed|" + kTagA + "|A|", "tag removed|" + kTagB + "|B|", "tag limits|" + kTagB + "|2,8,,,0|"}},
        {"the main window's Clear[All]",
         [&] {
             // The main window's Clear All also empties the data log; with no readings the first
             // row says 0 readings.
             answerMessage(QMessageBox::Yes);
             window->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
         },
         {"data log emptied||0 readings|", "clear all||A," + kTagA + "; B," + kTagB + "|",
          "tag limits|" + kTagB + "|2,8,,,0|"}},
        {"the main window's menu Clear",
         [&] {
             answerMessage(QMessageBox::Yes);
             // The menu's Clear writes the same rows as the button, except that the second row is
             // named clear rather than clear all.
             trigger("mnuClear");
         },
         {"data log emptied||0 readings|", "clear||A," + kTagA + "; B," + kTagB + "|",
          "tag limits|" + kTagB + "|2,8,,,0|"}},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE names the case in any failure from make or from rows.
        SCOPED_TRACE(c.change);
        prepare();
        c.make();
        EXPECT_EQ(rows(), c.rows);
    }
}

// Clear[All] empties a data log that held readings; the row of the emptying
// says how many.
TEST_F(AuditTrailTest, TheEmptyingSaysHowManyReadingsWent)
{
    prepare();
    DataLog log(context.paths.dataLogFile);
    ASSERT_TRUE(log.openAppend());
    // Three readings at seconds 00, 01 and 02, so the emptying row must say 3 readings.
    for (int second = 0; second < 3; ++second)
        log.append(
            {QStringLiteral("A"), kTagA, QDate::currentDate(), QStringLiteral("10:00:0%1").arg(second), 5, 0, 1});
    log.closeAppend();
    answerMessage(QMessageBox::Yes);
    window->findChild<QPushButton *>(QStringLiteral("btnClear"))->click();
    // value(0) gives an empty string instead of failing when no row was written; the emptying row
    // comes first, oldest, ahead of the clear row.
    EXPECT_EQ(rows().value(0), QStringLiteral("data log emptied||3 readings|"));
}

} // namespace
} // namespace plova
