/*
 * Drives the alarm settings dialog in two ways: built directly, with bad text typed into its line
 * edits and its OK handler called, and opened from the main window's menu, where a modal handler
 * fills the fields and clicks OK. Each test starts from a new documents folder whose settings file
 * holds one MAIN READER line. That lets the first test compare the whole file before and after,
 * and the second confirm that saving the alarm section leaves that line as it was.
 */
#include "ui/AlarmSettingsDialog.h"
#include "ModalDriver.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace plova {
namespace {

class AlarmSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
        // Written before any dialog runs, so the menu test can read it back afterwards and show
        // that keeping the alarm section leaves other sections untouched.
        IniFile(context.paths.settingsFile).writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
    }
    QByteArray fileContents() const
    {
        QFile file(context.paths.settingsFile);
        // An unreadable or missing file gives an empty array, so the before and after comparison
        // still compares two values instead of failing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void type(AlarmSettingsDialog &dialog, const char *field, const QString &text)
    {
        // The field name must match a QLineEdit in the dialog, because the found pointer is used
        // without a null check.
        dialog.findChild<QLineEdit *>(QString::fromLatin1(field))->setText(text);
    }

    AppContext context;
};

TEST_F(AlarmSettingsDialogTest, ValuesOutOfRangeAreRefusedWithAMessageAndNothingIsKept)
{
    // Taken before any dialog exists, so the final comparison proves that no refused value reached
    // the file.
    const QByteArray before = fileContents();
    const struct
    {
        const char *field, *text, *message;
    } cases[] = {
        {"edTemperatureDeadband", "11", "The temperature deadband must be between 0 and 10."},
        {"edTemperatureDeadband", "half", "A deadband must be a number such as 0.5."},
        {"edHumidityDeadband", "-1", "The humidity deadband must be between 0 and 20."},
        {"edNoReading", "5", "The no reading time must be between 10 and 86400."},
        {"edNoReading", "12.5", "A time must be a whole number of seconds."},
        {"edLinkLoss", "7200", "The link loss time must be between 1 and 3600."},
        {"edCommand", "\"\"", "The alarm command names no program."},
    };
    for (const auto &c : cases) {
        // A new dialog for each case, built from context.alarm, so the text typed in one case
        // cannot carry into the next and each case has exactly one bad field.
        AlarmSettingsDialog fresh(context.alarm, context.paths.settingsFile);
        type(fresh, c.field, QString::fromLatin1(c.text));
        // With a bad field, OK must set problem() to the message and leave the dialog open.
        fresh.btnOKClick();
        EXPECT_EQ(fresh.problem(), c.message) << c.field << " " << c.text;
        // Rejected is also QDialog's result before any accept or reject, so this shows that OK did
        // not accept.
        EXPECT_EQ(fresh.result(), QDialog::Rejected) << "still open";
    }
    EXPECT_EQ(context.alarm, AlarmSettings());
    EXPECT_EQ(fileContents(), before);
}

TEST_F(AlarmSettingsDialogTest, OkKeepsTheValuesInTheAlarmSectionFromTheMenu)
{
    MainWindow window(context);
    window.show();
    QAction *entry = window.findChild<QAction *>("mnuAlarmSettings");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Alarm Settings");

    // The handler is registered before trigger, which opens the dialog modally; the handler fills
    // the fields and closes the dialog with its OK click.
    test::whenModal<AlarmSettingsDialog>([&](AlarmSettingsDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Alarm Settings");
        // 120 is the no-reading default of the fresh context, shown before any edit.
        EXPECT_EQ(dialog->findChild<QLineEdit *>("edNoReading")->text(), "120");
        // The leading space shows that the field is read after trimming, since 0.25 is expected
        // below.
        type(*dialog, "edTemperatureDeadband", " 0.25");
        type(*dialog, "edHumidityDeadband", "2");
        type(*dialog, "edNoReading", "300");
        type(*dialog, "edLinkLoss", "20");
        type(*dialog, "edCommand", "/usr/bin/logger -t plova");
        dialog->findChild<QCheckBox *>("chkFrontEveryBlink")->setChecked(false);
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    entry->trigger();

    AlarmSettings expected;
    expected.temperatureDeadband = 0.25;
    expected.humidityDeadband = 2;
    // The no-reading field is kept as silenceSeconds.
    expected.silenceSeconds = 300;
    expected.linkLossSeconds = 20;
    expected.command = QStringLiteral("/usr/bin/logger -t plova");
    expected.frontOnEveryBlink = false;
    // context.alarm has changed by the time trigger returns, with no reload.
    EXPECT_EQ(context.alarm, expected) << "in force at once";
    // Loading the file again gives the same values, so the written section round-trips.
    EXPECT_EQ(loadAlarmSettings(IniFile(context.paths.settingsFile)), expected);
    EXPECT_EQ(IniFile(context.paths.settingsFile).readString("MAIN", "READER"), "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
}

} // namespace
} // namespace plova
