/*
 * Tests the reader list window and the reader setup dialog against an ini file in a fresh folder,
 * where readers are stored under section MX530 as NAMEnnn keys and the active one under
 * MAIN/READER. The list runs modally, so withList and every nested dialog or message box are
 * driven by whenModal callbacks registered before the click or exec that opens them.
 * ReaderSetupTest instead shows the dialog without a loop of its own and checks its widgets,
 * validation and accessibility directly. The last test covers the choice of serial ports offered.
 */
#include "ModalDriver.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"
#include "ui/NoCommaValidator.h"
#include "ui/ReaderDialog.h"
#include "ui/ReaderListWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace plova;
using namespace plova::test;

namespace {

// The base colour the tests expect on the inputs of the link mode that is not in use.
const QColor kSkyBlue(166, 202, 240);

class ReaderListTest : public ::testing::Test
{
protected:
    // Each test gets its own empty folder, so entries stored by one test never reach another.
    void SetUp() override
    {
        context.paths = AppPaths::under(freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
    }

    // Each call builds a new IniFile on the settings file, so reads after a window has written see
    // the stored result.
    IniFile settings() const { return IniFile(context.paths.settingsFile); }
    void storeEntry(const char *key, const char *value) const
    {
        // Entries are comma-separated as name, link mode digit, address, then the mode's
        // parameters, e.g. "Dock,0,/dev/ttyUSB0,9600,e,8,1".
        settings().writeString(QStringLiteral("MX530"), QString::fromLatin1(key), QString::fromLatin1(value));
    }
    // The tests read an absent key as an empty string, which is how deletion is checked.
    QString Entry(const char *key) const { return settings().readString("MX530", QString::fromLatin1(key)); }
    QString activeValue() const { return settings().readString("MAIN", "READER"); }

    // Opens the list, lets body work on it, and waits until it has closed.
    void withList(const std::function<void(ReaderListWindow *)> &body)
    {
        bool done = false;
        // Registered before exec, because exec blocks in its own event loop and the polling timer
        // fires only inside it.
        whenModal<ReaderListWindow>([&](ReaderListWindow *list) {
            body(list);
            // Bodies that end with Select already closed the list; the rest need Exit so exec
            // returns.
            if (list->isVisible())
                click(list, "btnExit");
            done = true;
        });
        ReaderListWindow list(context);
        list.exec();
        // done shows the body actually ran on the list before it closed.
        ASSERT_TRUE(done);
    }
    static QStringList cellsOf(ReaderListWindow *list)
    {
        // Cells are flattened row by row, left to right: two rows of three columns give six
        // strings.
        auto *grid = list->findChild<QTableWidget *>(QStringLiteral("grdReader"));
        QStringList cells;
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << grid->item(r, c)->text();
        }
        return cells;
    }
    static void selectRow(ReaderListWindow *list, int row)
    {
        // Column 0 is enough; Select, Edit and Delete act on the current row.
        list->findChild<QTableWidget *>(QStringLiteral("grdReader"))->setCurrentCell(row, 0);
    }

    // Shared with the windows under test; Select, Add and Delete change its reader.
    AppContext context;
};

TEST_F(ReaderListTest, ListsStoredEntriesInKeyOrderAndNumbersNewOnesAfterTheHighest)
{
    // Stored out of key order, and NAME005 has too few fields, so the grid lists only NAME003 then
    // NAME007, numbered 1 and 2.
    storeEntry("NAME007", "Lab reader 2,1,192.168.1.101,5001,0,0,0");
    storeEntry("NAME003", "Dock,0,/dev/ttyUSB0,9600,e,8,1");
    storeEntry("NAME005", "Short,0,/dev/ttyS1");
    QStringList cells;
    withList([&](ReaderListWindow *list) {
        cells = cellsOf(list);
        // The dialog opens modally from Add, so its handler is queued before the click, inside the
        // list's own handler.
        whenModal<ReaderDialog>([](ReaderDialog *setup) {
            setup->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("  New one \t"));
            click(setup, "btnOk");
        });
        click(list, "btnAdd");
    });
    EXPECT_EQ(cells, QStringList({"1", "Dock", "/dev/ttyUSB0:9600,e,8,1", "2", "Lab reader 2", "192.168.1.101:5001"}));
    // The new key is the highest stored number plus one (7 + 1 = NAME008), not the count; the name
    // is trimmed of spaces and tabs, and the serial defaults follow it.
    EXPECT_EQ(Entry("NAME008"), QStringLiteral("New one,0,") + serialPortChoices().first() + ",115200,n,8,1");
    // A reader was not active, so Add selected the last listed one.
    EXPECT_EQ(context.reader.key, QStringLiteral("NAME008"));
}

TEST_F(ReaderListTest, SelectMakesTheRowActiveWithItsStoredLinkMode)
{
    // A host name holding "com" stays a TCP reader.
    storeEntry("NAME001", "Dock,0,/dev/ttyUSB0,9600,e,8,1");
    storeEntry("NAME002", "Lab reader 2,1,gateway.example.com,5001,0,0,0");
    // Link mode digit 0 gives SerialMode with the line settings as parameter; 1 gives TcpMode with
    // only the port.
    const struct
    {
        int row;
        const char *value;
        int linkMode;
        const char *address;
        const char *parameter;
    } cases[] = {
        {0, "NAME001,Dock,0,/dev/ttyUSB0,9600,e,8,1", SerialMode, "/dev/ttyUSB0", "9600,e,8,1"},
        {1, "NAME002,Lab reader 2,1,gateway.example.com,5001,0,0,0", TcpMode, "gateway.example.com", "5001"},
    };
    // Each case reopens the list, so the selection of the first is stored before the second
    // begins.
    for (const auto &c : cases) {
        withList([&](ReaderListWindow *list) {
            selectRow(list, c.row);
            click(list, "btnSelect");
        });
        EXPECT_EQ(activeValue(), QString::fromLatin1(c.value));
        EXPECT_EQ(context.reader.linkMode, c.linkMode);
        EXPECT_EQ(context.reader.address, QString::fromLatin1(c.address));
        EXPECT_EQ(context.reader.parameter, QString::fromLatin1(c.parameter));
    }
    QString status;
    // After the loop the second row is active, so the status is two spaces, the name, then
    // address:port in brackets.
    withList([&](ReaderListWindow *list) { status = list->statusText(); });
    EXPECT_EQ(status, QStringLiteral("  Lab reader 2[gateway.example.com:5001]"));
}

TEST_F(ReaderListTest, EditThenCancelStillMakesTheEditedRowActive)
{
    // Two entries so that the edited row is not the first one.
    storeEntry("NAME001", "First,0,/dev/ttyS0,115200,n,8,1");
    storeEntry("NAME002", "Second,1,10.0.0.2,5001,0,0,0");
    QString caption;
    withList([&](ReaderListWindow *list) {
        selectRow(list, 1);
        whenModal<ReaderDialog>([&](ReaderDialog *setup) {
            caption = setup->windowTitle();
            setup->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("Changed"));
            click(setup, "btnCancel");
        });
        click(list, "btnEdit");
    });
    // Cancel leaves the entry as stored, yet the row opened for editing still becomes the active
    // reader.
    EXPECT_EQ(caption, QStringLiteral("Reader Setup [EDIT MODE]"));
    EXPECT_EQ(Entry("NAME002"), QStringLiteral("Second,1,10.0.0.2,5001,0,0,0"));
    EXPECT_EQ(activeValue(), QStringLiteral("NAME002,Second,1,10.0.0.2,5001,0,0,0"));
}

TEST_F(ReaderListTest, EditWithAnEmptyNameStoresReader001)
{
    storeEntry("NAME005", "Old,0,/dev/ttyS3,9600,n,8,1");
    withList([&](ReaderListWindow *list) {
        whenModal<ReaderDialog>([&](ReaderDialog *setup) {
            // No row is selected, so Edit acts on the only entry; an emptied name is stored as
            // Reader001 under the same key.
            setup->findChild<QLineEdit *>(QStringLiteral("edtName"))->clear();
            click(setup, "btnOk");
        });
        click(list, "btnEdit");
    });
    EXPECT_EQ(Entry("NAME005"), QStringLiteral("Reader001,0,/dev/ttyS3,9600,n,8,1"));
}

TEST_F(ReaderListTest, DeleteAsksAndClearsTheActiveReaderWithTheLastEntry)
{
    storeEntry("NAME001", "Only,0,/dev/ttyS0,115200,n,8,1");
    settings().writeString("MAIN", "READER", "NAME001,Only,0,/dev/ttyS0,115200,n,8,1");
    // No comes first so the entry still exists when Yes deletes it on the second pass.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        std::shared_ptr<SeenMessage> message;
        withList([&](ReaderListWindow *list) {
            message = answerMessage(answer);
            click(list, "btnDelete");
            // Checked inside the body, while the list is still open, since the list object is gone
            // afterwards.
            if (answer == QMessageBox::Yes) {
                EXPECT_TRUE(list->rows().isEmpty());
                EXPECT_EQ(list->statusText(), QString());
            }
        });
        ASSERT_TRUE(message->seen);
        EXPECT_EQ(message->text, QStringLiteral("Delete ?"));
        EXPECT_EQ(message->caption, QStringLiteral("Message"));
        if (answer == QMessageBox::No) {
            EXPECT_FALSE(Entry("NAME001").isEmpty());
        }
    }
    EXPECT_TRUE(Entry("NAME001").isEmpty());
    // Deleting the only entry also removes the active reader key, in any letter case, and clears
    // the context's reader.
    EXPECT_FALSE(settings().keys("MAIN").contains("READER", Qt::CaseInsensitive));
    EXPECT_FALSE(context.reader.isSet());
}

TEST_F(ReaderListTest, EnterOnDeleteKeepsTheEntry)
{
    storeEntry("NAME001", "Only,0,/dev/ttyS0,115200,n,8,1");
    std::shared_ptr<SeenMessage> message;
    withList([&](ReaderListWindow *list) {
        // Enter answers the box's default button; the entry surviving shows that default does not
        // delete.
        message = pressEnterInMessage();
        click(list, "btnDelete");
        EXPECT_EQ(list->rows().size(), 1);
    });
    ASSERT_TRUE(message->seen);
    EXPECT_EQ(message->text, QStringLiteral("Delete ?"));
    EXPECT_EQ(Entry("NAME001"), QStringLiteral("Only,0,/dev/ttyS0,115200,n,8,1"));
}

TEST_F(ReaderListTest, AddIsRefusedOnceName100IsInUse)
{
    // NAME100 is the highest key allowed, so Add is refused with a message naming it and nothing
    // is written.
    storeEntry("NAME100", "Last,0,/dev/ttyS0,115200,n,8,1");
    std::shared_ptr<SeenMessage> message;
    withList([&](ReaderListWindow *list) {
        message = answerMessage(QMessageBox::Ok);
        click(list, "btnAdd");
    });
    ASSERT_TRUE(message->seen);
    EXPECT_TRUE(message->text.contains("NAME100"));
    EXPECT_EQ(settings().keys("MX530"), QStringList({"NAME100"}));
}

// Reader Setup -> Add -> OK with the disk full: the operator is told, and
// every reader, tag and the reader in use stay stored.
TEST_F(ReaderListTest, AddOnAFullDiskKeepsTheSettingsAndSaysSo)
{
    storeEntry("NAME001", "Lab,1,127.0.0.1,5001,0,0,0");
    settings().writeString("MAIN", "READER", "NAME001,Lab,1,127.0.0.1,5001,0,0,0");
    settings().writeString("Tag", "0001", "NAME001,Cold Room,E004010000000001");
    // The file's exact bytes before the attempt, for a byte-for-byte comparison afterwards.
    QFile file(context.paths.settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    std::shared_ptr<SeenMessage> message;
    {
        // Writes beyond the current size fail; the block ends the limit before the file is read
        // back.
        FileSizeLimit fullDisk(before.size());
        withList([&](ReaderListWindow *list) {
            // Both handlers are queued before Add: the setup dialog appears first, then the error
            // box on OK; qobject_cast keeps each handler to its own window type.
            message = answerMessage(QMessageBox::Ok);
            whenModal<ReaderDialog>([](ReaderDialog *setup) { click(setup, "btnOk"); });
            click(list, "btnAdd");
        });
    }
    ASSERT_TRUE(message->seen);
    EXPECT_EQ(message->caption, QStringLiteral("Message"));
    EXPECT_TRUE(
        message->text.startsWith(QStringLiteral("Cannot save ") + context.paths.settingsFile + " (write failed: "))
        << message->text.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A failed save leaves the file unchanged, not truncated or half written.
    EXPECT_EQ(file.readAll(), before);
}

class ReaderSetupTest : public ReaderListTest
{
protected:
    // Shows the dialog for key without blocking and runs body on it.
    void withSetup(const QString &key, const std::function<void(ReaderDialog *)> &body, int nextNumber = 1)
    {
        ReaderStore store{settings()};
        ReaderDialog setup(store, key, nextNumber);
        setup.show();
        body(&setup);
    }
    template<class T>
    static T *child(ReaderDialog *setup, const char *name)
    {
        // Null when no child has that name.
        return setup->findChild<T *>(QString::fromLatin1(name));
    }
    static QColor base(QWidget *w) { return w->palette().color(QPalette::Base); }
    // On its indicator: the rest of the row does not take clicks.
    static void clickRadio(QRadioButton *radio)
    {
        // The click lands on the indicator, 6 pixels in and vertically centred, since the rest of
        // the row takes no clicks.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
};

TEST_F(ReaderSetupTest, AddModeShowsTheDefaults)
{
    withSetup(QString(), [](ReaderDialog *setup) {
        EXPECT_EQ(setup->windowTitle(), QStringLiteral("Reader Setup [ADD MODE]"));
        EXPECT_EQ(setup->mode(), ReaderDialog::AddMode);
        EXPECT_TRUE(child<QRadioButton>(setup, "rbtnCom")->isChecked());
        EXPECT_EQ(child<QComboBox>(setup, "cbxCommNo")->currentText(), serialPortChoices().first());
        auto *lineSettings = child<QComboBox>(setup, "cbxBaudRate");
        // Sixteen line settings choices, with 115200,n,8,1 preselected for a new reader.
        EXPECT_EQ(lineSettings->count(), 16);
        EXPECT_EQ(lineSettings->currentText(), QStringLiteral("115200,n,8,1"));
        EXPECT_EQ(child<QLineEdit>(setup, "edtIP")->text(), QStringLiteral("192.168.1.101"));
        EXPECT_EQ(child<QLineEdit>(setup, "edtPort")->text(), QStringLiteral("5001"));
        EXPECT_EQ(base(child<QLineEdit>(setup, "edtIP")), kSkyBlue);
        EXPECT_NE(base(child<QComboBox>(setup, "cbxCommNo")), kSkyBlue);
    });
}

TEST_F(ReaderSetupTest, EditModeLoadsTheEntryAndTheModeNotInUseIsShadedAndDisabled)
{
    storeEntry("NAME002", "Lab,1,10.1.2.3,6001,0,0,0");
    withSetup(QStringLiteral("NAME002"), [](ReaderDialog *setup) {
        EXPECT_EQ(setup->windowTitle(), QStringLiteral("Reader Setup [EDIT MODE]"));
        EXPECT_TRUE(child<QRadioButton>(setup, "rbtnNet")->isChecked());
        EXPECT_EQ(child<QLineEdit>(setup, "edtName")->text(), QStringLiteral("Lab"));
        EXPECT_EQ(child<QLineEdit>(setup, "edtIP")->text(), QStringLiteral("10.1.2.3"));
        EXPECT_EQ(child<QLineEdit>(setup, "edtPort")->text(), QStringLiteral("6001"));
        // Collects isEnabled for the named inputs in the order given.
        const auto enabled = [setup](std::initializer_list<const char *> names) {
            QList<bool> states;
            for (const char *name : names)
                states << child<QWidget>(setup, name)->isEnabled();
            return states;
        };
        EXPECT_EQ(base(child<QComboBox>(setup, "cbxBaudRate")), kSkyBlue);
        EXPECT_NE(base(child<QLineEdit>(setup, "edtPort")), kSkyBlue);
        EXPECT_EQ(enabled({"cbxCommNo", "cbxBaudRate", "edtIP", "edtPort"}), (QList<bool>{false, false, true, true}));

        // Switching to serial swaps shading and enabled state but keeps the IP text for a switch
        // back.
        clickRadio(child<QRadioButton>(setup, "rbtnCom"));
        EXPECT_EQ(base(child<QLineEdit>(setup, "edtIP")), kSkyBlue);
        EXPECT_NE(base(child<QComboBox>(setup, "cbxCommNo")), kSkyBlue);
        EXPECT_EQ(enabled({"cbxCommNo", "cbxBaudRate", "edtIP", "edtPort"}), (QList<bool>{true, true, false, false}));
        EXPECT_EQ(child<QLineEdit>(setup, "edtIP")->text(), QStringLiteral("10.1.2.3")) << "kept for a switch back";
    });
}

TEST_F(ReaderSetupTest, SerialEntryKeepsAPortThatIsNotAmongTheChoices)
{
    storeEntry("NAME004", "Bench,0,/dev/ttyACM7,9600,e,8,1");
    withSetup(QStringLiteral("NAME004"), [this](ReaderDialog *setup) {
        // A stored port missing from the offered choices is still shown and saved back unchanged.
        EXPECT_EQ(child<QComboBox>(setup, "cbxCommNo")->currentText(), QStringLiteral("/dev/ttyACM7"));
        EXPECT_EQ(child<QComboBox>(setup, "cbxBaudRate")->currentText(), QStringLiteral("9600,e,8,1"));
        click(setup, "btnOk");
        EXPECT_EQ(setup->result(), QDialog::Accepted);
        EXPECT_EQ(Entry("NAME004"), QStringLiteral("Bench,0,/dev/ttyACM7,9600,e,8,1"));
    });
}

TEST_F(ReaderSetupTest, CommasCannotBeTypedAndATooltipSaysWhy)
{
    withSetup(QString(), [](ReaderDialog *setup) {
        // The address fields take input in their own mode only.
        clickRadio(child<QRadioButton>(setup, "rbtnNet"));
        for (const char *name : {"edtName", "edtIP", "edtPort"}) {
            auto *edit = child<QLineEdit>(setup, name);
            edit->clear();
            QToolTip::hideText();
            // The comma is dropped as typed, since it would split the stored entry, and the
            // validator's tooltip explains why.
            QTest::keyClicks(edit, QStringLiteral("1,2"));
            EXPECT_EQ(edit->text(), QStringLiteral("12")) << name;
            EXPECT_TRUE(QToolTip::isVisible()) << name;
            EXPECT_EQ(QToolTip::text(), NoCommaValidator::refusalText()) << name;
        }
        clickRadio(child<QRadioButton>(setup, "rbtnCom"));
        auto *port = child<QComboBox>(setup, "cbxCommNo");
        port->clearEditText();
        QToolTip::hideText();
        QTest::keyClicks(port->lineEdit(), QStringLiteral("tty,S"));
        EXPECT_EQ(port->currentText(), QStringLiteral("ttyS"));
        EXPECT_EQ(QToolTip::text(), NoCommaValidator::refusalText());
    });
}

// Loaded values longer than what the boxes take in typing are kept whole,
// so OK without a change rewrites the entry as it was.
TEST_F(ReaderSetupTest, EditingNeverCutsALoadedValue)
{
    // Commas are removed because the stored entry is comma-separated; the length still exceeds
    // what typing would allow.
    const QString longName = QStringLiteral("Reader in the cold store, north wall").remove(QLatin1Char(','));
    // A host name over 200 characters, to prove a loaded value is kept whole.
    const QString host = QStringLiteral("reader-01.") + QString(200, QLatin1Char('a')) + QStringLiteral(".example");
    const QString entries[] = {
        QStringLiteral("Lab reader,1,reader-01.lab.example,10001,0,0,0"),
        longName + QStringLiteral(",1,") + host + QStringLiteral(",65535,0,0,0"),
        QStringLiteral("Six,1,fd00:1234:5678:9abc:def0:1234:5678:9abc,34029,0,0,0"),
    };
    for (const QString &entry : entries) {
        storeEntry("NAME003", qPrintable(entry));
        withSetup(QStringLiteral("NAME003"), [&](ReaderDialog *setup) {
            click(setup, "btnOk");
            EXPECT_EQ(setup->result(), QDialog::Accepted);
        });
        EXPECT_EQ(Entry("NAME003"), entry);
    }
}

TEST_F(ReaderSetupTest, TcpPortTakesOneTo65535AndRefusesTheRestWithAMessage)
{
    const struct
    {
        const char *typed;
        bool stored;
    } cases[] = {
        {"1", true}, {"34029", true}, {"65535", true}, {"0", false}, {"65536", false}, {"abc", false}, {"", false},
    };
    for (const auto &c : cases) {
        // Erasing the section each time keeps NAME001 free and lets refusals be checked by an
        // empty section.
        settings().eraseSection("MX530");
        withSetup(QString(), [&](ReaderDialog *setup) {
            clickRadio(child<QRadioButton>(setup, "rbtnNet"));
            auto *port = child<QLineEdit>(setup, "edtPort");
            port->clear();
            QTest::keyClicks(port, QString::fromLatin1(c.typed));
            // The text arrives whole, so any refusal comes from OK, not from the input.
            EXPECT_EQ(port->text(), QString::fromLatin1(c.typed));
            // Only refusals open a message box, so a handler is queued only for them; its box runs
            // inside click below.
            auto message = c.stored ? nullptr : answerMessage(QMessageBox::Ok);
            click(setup, "btnOk");
            if (c.stored) {
                // Bounds 1 and 65535 are accepted; the default name Reader001 comes from
                // nextNumber 1.
                EXPECT_EQ(Entry("NAME001"), QStringLiteral("Reader001,1,192.168.1.101,%1,0,0,0").arg(c.typed));
            } else {
                ASSERT_TRUE(message->seen) << c.typed;
                EXPECT_EQ(message->text, QStringLiteral("Port must be a number from 1 to 65535 !!"));
                // After a refusal the dialog stays open for correction.
                EXPECT_TRUE(setup->isVisible());
                EXPECT_TRUE(settings().keys("MX530").isEmpty()) << c.typed;
            }
        });
    }
}

// What a screen reader can announce an input by: its name and, as Linux
// does for combo boxes, the labels that label it.
QStringList announcedAs(QWidget *input)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(input);
    // No accessible interface means nothing to announce, so an empty list.
    if (!accessible)
        return {};
    // The input's own name first, then the name of each label relation.
    QStringList texts{accessible->text(QAccessible::Name)};
    for (const auto &[other, relation] : accessible->relations(QAccessible::Label))
        texts << other->text(QAccessible::Name);
    return texts;
}

TEST_F(ReaderSetupTest, EveryInputIsAnnouncedByItsLabel)
{
    withSetup(QString(), [](ReaderDialog *setup) {
        const std::pair<const char *, const char *> inputs[] = {
            {"edtName", "Name:"}, {"cbxCommNo", "Serial Port :"}, {"cbxBaudRate", "BaudRate:"},
            {"edtIP", "IP :"},    {"edtPort", "Port :"},
        };
        for (const auto &[name, label] : inputs) {
            const QStringList texts = announcedAs(child<QWidget>(setup, name));
            EXPECT_TRUE(texts.contains(QString::fromLatin1(label))) << name << ": " << qPrintable(texts.join(" | "));
            // The first text must not be the group box title, which would mean the label is not
            // attached to the input.
            EXPECT_NE(texts.first(), QStringLiteral("Communications Mode")) << name; // the group's title
        }
    });
}

TEST(PortChoicesTest, SystemPortsInTheirOrderElseFiftyFixedOnes)
{
    // System ports are trimmed and blanks dropped, keeping their order.
    EXPECT_EQ(portChoicesFrom({" /dev/ttyUSB1 ", "", "/dev/ttyACM0"}), QStringList({"/dev/ttyUSB1", "/dev/ttyACM0"}));
    // With no usable system port, the fallback is fifty fixed names, /dev/ttyS0 to /dev/ttyS49.
    for (const QStringList &none : {QStringList(), QStringList({" ", ""})}) {
        const QStringList ports = portChoicesFrom(none);
        ASSERT_EQ(ports.size(), 50);
        EXPECT_EQ(ports.first(), QStringLiteral("/dev/ttyS0"));
        EXPECT_EQ(ports.last(), QStringLiteral("/dev/ttyS49"));
    }
}

} // namespace
