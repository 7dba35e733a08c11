/*
 * Exercises TagLimitsDialog against an ini file that SetUp writes fresh for each test with two
 * [Tag] entries. Each test opens the dialog for one UID and fills fields or presses buttons found
 * by object name. It then checks result, problem and limits, and what a new TagLimitStore later
 * reads back from the file. fileBytes compares the whole file before and after, to show that a
 * refused or cancelled dialog writes nothing and that the [Tag] entries survive every save.
 */
#include "ui/TagLimitsDialog.h"

#include "ModalDriver.h"
#include "settings/IniFile.h"
#include "settings/TagLimitStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

const QString kFridge = QStringLiteral("E004015000000001");
const QString kFreezer = QStringLiteral("E004015000000002");

class TagLimitsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The two [Tag] entries let later checks show that saving or removing limits leaves them
        // unchanged.
        file.write("[Tag]\n0001=NAME001,Fridge,E004015000000001\n0002=NAME001,Freezer,E004015000000002\n");
    }
    QByteArray fileBytes() const
    {
        QFile file(path);
        // Returns empty bytes if the file cannot be opened, so the unchanged-file checks compare
        // whole contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QLineEdit *field(const TagLimitsDialog &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    static void click(const TagLimitsDialog &dialog, const char *button)
    {
        QPushButton *found = dialog.findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // The five fields as shown: temperature low and high, humidity low and high, delay.
    static QStringList shown(const TagLimitsDialog &dialog)
    {
        QStringList texts;
        for (const char *name : {"edTemperatureLow", "edTemperatureHigh", "edHumidityLow", "edHumidityHigh", "edDelay"})
            texts.append(field(dialog, name)->text());
        return texts;
    }
    // Builds a new IniFile and store, so the value comes from the file rather than from anything
    // the dialog holds.
    std::optional<TagLimits> storedAfterRestart(const QString &uid) const
    {
        return TagLimitStore(IniFile(path)).get(uid);
    }

    // Initialised before SetUp runs; freshFolder gives each test its own folder.
    QString path = test::freshFolder(QStringLiteral("taglimits")) + QStringLiteral("/ORMX530.ini");
};

TEST_F(TagLimitsDialogTest, PresetsFillTheTemperaturesAndOkKeepsTheLimitsAcrossARestart)
{
    TagLimitsDialog dialog(path, kFreezer, QStringLiteral("Freezer"), true);
    EXPECT_EQ(dialog.windowTitle(), "Tag Limits");
    EXPECT_EQ(dialog.findChild<QLabel *>("lblTag")->text(), "Freezer (E004015000000002)");
    // A tag with no limits of its own shows four empty limit fields and a delay of 0.
    EXPECT_EQ(shown(dialog), QStringList({"", "", "", "", "0"})) << "a tag without limits of its own";

    const struct
    {
        const char *button, *caption;
        QStringList fields;
    } presets[] = {
        {"btnPresetRefrigerator", "Refrigerator 2 to 8 °C", {"2", "8", "", "", "0"}},
        {"btnPresetRoom", "Room 15 to 25 °C", {"15", "25", "", "", "0"}},
        {"btnPresetFreezer", "Freezer -25 to -15 °C", {"-25", "-15", "", "", "0"}},
    };
    // Each preset fills only the two temperature fields, leaves humidity empty and keeps the delay
    // at 0.
    for (const auto &preset : presets) {
        EXPECT_EQ(dialog.findChild<QPushButton *>(preset.button)->text(), QString::fromUtf8(preset.caption));
        click(dialog, preset.button);
        EXPECT_EQ(shown(dialog), preset.fields) << preset.button;
    }
    field(dialog, "edHumidityHigh")->setText(QStringLiteral("85.5"));
    field(dialog, "edDelay")->setText(QStringLiteral("5"));
    click(dialog, "btnOK");

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.problem(), "");
    // Fields in the same order as shown: temperature low and high, humidity low (unset) and high,
    // then the delay in minutes.
    const TagLimits freezer{-25, -15, {}, 85.5, 5};
    EXPECT_EQ(dialog.limits(), freezer);
    EXPECT_EQ(storedAfterRestart(kFreezer), freezer);
    EXPECT_EQ(storedAfterRestart(kFridge), std::nullopt);
    EXPECT_EQ(IniFile(path).readString("Tag", "0002"), "NAME001,Freezer,E004015000000002");

    const TagLimitsDialog reopened(path, kFreezer, QStringLiteral("Freezer"), true);
    EXPECT_EQ(shown(reopened), QStringList({"-25", "-15", "", "85.5", "5"}));
}

// Every case opens a fresh dialog on the stored 2 to 8 limits and makes one bad entry. The dialog
// stays open, lblProblem shows why and limits still returns the stored values. The freezer preset
// fails because the fourth constructor argument is false, and -25 is then below the allowed 1.
TEST_F(TagLimitsDialogTest, AValueThatCannotBeUsedShowsWhatIsWrongAndSavesNothing)
{
    ASSERT_TRUE(TagLimitStore(IniFile(path)).set(kFridge, TagLimits{2, 8, {}, {}, 0}));
    const QByteArray before = fileBytes();
    const struct
    {
        const char *preset, *field, *text;
        bool subZero;
        const char *message;
    } cases[] = {
        {"btnPresetFreezer", nullptr, nullptr, false,
         "The temperature low limit must be between 1 and 99. Lower limits need \"Sub-zero temperatures\" on."},
        {nullptr, "edTemperatureLow", "9", false, "The temperature low limit must be below the high limit."},
        {nullptr, "edTemperatureHigh", "8.25", false,
         "The temperature high limit must be a number with at most one decimal, such as 2.5."},
        {nullptr, "edTemperatureLow", "-61", true, "The temperature low limit must be between -60 and 99."},
        {nullptr, "edHumidityLow", "0", true, "The humidity low limit must be between 1 and 99."},
        {nullptr, "edHumidityHigh", "wet", true,
         "The humidity high limit must be a number with at most one decimal, such as 2.5."},
        {nullptr, "edDelay", "1.5", false, "The alarm delay must be a whole number of minutes from 0 to 1440."},
        {nullptr, "edDelay", "-2", false, "The alarm delay must be a whole number of minutes from 0 to 1440."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : c.field);
        TagLimitsDialog dialog(path, kFridge, QStringLiteral("Fridge"), c.subZero);
        if (c.preset)
            click(dialog, c.preset);
        else
            field(dialog, c.field)->setText(QString::fromLatin1(c.text));
        click(dialog, "btnOK");
        EXPECT_EQ(dialog.problem(), QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog.findChild<QLabel *>("lblProblem")->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
        EXPECT_EQ(dialog.limits(), (TagLimits{2, 8, {}, {}, 0})) << "the limits in force stay";
    }

    // Clearing both temperatures while leaving a delay of 3 is refused, since a delay needs at
    // least one limit.
    TagLimitsDialog delayAlone(path, kFridge, QStringLiteral("Fridge"), false);
    for (const char *name : {"edTemperatureLow", "edTemperatureHigh"})
        field(delayAlone, name)->clear();
    field(delayAlone, "edDelay")->setText(QStringLiteral("3"));
    click(delayAlone, "btnOK");
    EXPECT_EQ(delayAlone.problem(), "An alarm delay needs a limit: set one, or use the main window's limits.");
    EXPECT_EQ(delayAlone.result(), QDialog::Rejected);

    // None of the refused attempts above changed a byte of the file.
    EXPECT_EQ(fileBytes(), before);
}

// The main-window choice accepts the dialog and removes only the fridge's TagLimit key. The
// freezer's key and both [Tag] keys stay.
TEST_F(TagLimitsDialogTest, TheMainWindowsLimitsRemoveTheTagsOwnAndNoOtherTags)
{
    ASSERT_TRUE(TagLimitStore(IniFile(path)).set(kFridge, TagLimits{2, 8, {}, {}, 5}));
    ASSERT_TRUE(TagLimitStore(IniFile(path)).set(kFreezer, TagLimits{-25, -15, {}, {}, 0}));

    TagLimitsDialog dialog(path, kFridge, QStringLiteral("Fridge"), false);
    EXPECT_EQ(shown(dialog), QStringList({"2", "8", "", "", "5"}));
    QPushButton *mainLimits = dialog.findChild<QPushButton *>("btnMainLimits");
    ASSERT_NE(mainLimits, nullptr);
    EXPECT_EQ(mainLimits->text(), "Use the main window's limits");
    click(dialog, "btnMainLimits");

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.limits(), std::nullopt);
    EXPECT_EQ(storedAfterRestart(kFridge), std::nullopt);
    EXPECT_EQ(IniFile(path).keys("TagLimit"), QStringList({kFreezer}));
    EXPECT_EQ(IniFile(path).keys("Tag"), QStringList({"0001", "0002"}));

    // Emptied fields are the same choice.
    TagLimitsDialog emptied(path, kFreezer, QStringLiteral("Freezer"), true);
    // Humidity is already empty for the freezer, so clearing both temperatures leaves no limit at
    // all, and OK removes its key the same way.
    for (const char *name : {"edTemperatureLow", "edTemperatureHigh"})
        field(emptied, name)->clear();
    click(emptied, "btnOK");
    EXPECT_EQ(emptied.result(), QDialog::Accepted);
    EXPECT_TRUE(IniFile(path).keys("TagLimit").isEmpty());
}

TEST_F(TagLimitsDialogTest, AnUnreadableStoredValueShowsNoLimitsAndStaysUntilNewOnesAreSaved)
{
    // The stored low of 8 is above the high of 2, so the dialog shows no limits, and cancelling
    // leaves that entry in the file as it was.
    ASSERT_TRUE(IniFile(path).writeString("TagLimit", kFridge, "8,2,,,0"));
    const QByteArray before = fileBytes();
    {
        TagLimitsDialog cancelled(path, kFridge, QStringLiteral("Fridge"), false);
        EXPECT_EQ(shown(cancelled), QStringList({"", "", "", "", "0"}));
        EXPECT_EQ(cancelled.limits(), std::nullopt);
        click(cancelled, "btnCancel");
        EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    }
    EXPECT_EQ(fileBytes(), before);

    TagLimitsDialog saved(path, kFridge, QStringLiteral("Fridge"), false);
    click(saved, "btnPresetRefrigerator");
    click(saved, "btnOK");
    // A save replaces the entry with five comma-separated fields in shown order, with unset fields
    // left empty.
    EXPECT_EQ(IniFile(path).readString("TagLimit", kFridge), "2,8,,,0");
}

} // namespace
} // namespace plova
