// The "Mail" dialog: what OK keeps and refuses, and "Send test message"
// against an SMTP server on loopback, with what it says when sending fails.
#include "ui/MailSettingsDialog.h"

#include "../mail/SmtpSink.h"
#include "settings/IniFile.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::SmtpSink;

// Each test gets a fresh folder with its own settings file, so any saved values come only from
// that test's own dialog.
class MailSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::freshFolder(QStringLiteral("mail"));
        settingsFile = folder + QStringLiteral("/ORMX530.ini");
        // The settings file starts empty; the later checks that loading it gives a default
        // MailSettings() rely on this.
        ASSERT_TRUE(IniFile(settingsFile).createIfMissing());
    }

    // Finds a line edit by its object name and sets its text. If the name is missing, ASSERT_NE
    // fails the test and returns from this helper without typing.
    static void type(MailSettingsDialog &dialog, const char *field, const QString &text)
    {
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->setText(text);
    }

    // Clicks "Send test message" and waits for what it came to.
    static QString sendTest(MailSettingsDialog &dialog)
    {
        // The spy is made before the click so that the testFinished emission is recorded.
        QSignalSpy finished(&dialog, &MailSettingsDialog::testFinished);
        dialog.findChild<QPushButton *>(QStringLiteral("btnTest"))->click();
        // Waits up to 30 seconds. On a timeout it returns "<no result>", so the caller's
        // expectation fails and shows that text.
        return finished.wait(30000) ? dialog.testResult() : QStringLiteral("<no result>");
    }

    QString folder;
    QString settingsFile;
};

TEST_F(MailSettingsDialogTest, OkKeepsUsableValuesAndRefusesOthersWithAMessage)
{
    MailSettingsDialog dialog(MailSettings(), settingsFile, QStringLiteral("dock-3"));
    // Every field gets a valid value first, so each refusal below is caused only by the one field
    // that row changes.
    type(dialog, "edServer", QStringLiteral("smtp://mail.example.test:587"));
    type(dialog, "edFrom", QStringLiteral("plova@example.test"));
    type(dialog, "edTo", QStringLiteral("ops@example.test; night@example.test"));
    type(dialog, "edRepeat", QStringLiteral("30"));
    type(dialog, "edEscalateAfter", QStringLiteral("15"));
    type(dialog, "edAllClearAt", QStringLiteral("07:30"));
    type(dialog, "edEscalateTo", QStringLiteral("boss@example.test"));
    // Each value refused on its own, then put right.
    const struct
    {
        const char *field, *bad, *good, *problem;
    } refused[] = {
        {"edAllClearAt", "7:30", "07:30", "The daily all-clear time must be hh:mm, such as 07:30."},
        {"edRepeat", "half an hour", "30", "Minutes must be a whole number from 0 to 10080."},
        {"edEscalateTo", "", "boss@example.test", "Escalation needs an address to escalate to."},
        {"edServer", "smtps://mail.example.test:465", "smtp://mail.example.test:587",
         "TLS \"tls\" goes with an smtps:// server, \"none\" and \"starttls\" with smtp://."},
    };
    // For each row, OK must refuse with the exact message, leave the dialog Rejected and save
    // nothing. The good value is then typed back, so the next row tests only its own field.
    for (const auto &r : refused) {
        type(dialog, r.field, QString::fromLatin1(r.bad));
        dialog.btnOKClick();
        EXPECT_EQ(dialog.problem(), QString::fromLatin1(r.problem)) << r.field;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << r.field;
        EXPECT_EQ(loadMailSettings(IniFile(settingsFile)), MailSettings()) << "nothing kept";
        type(dialog, r.field, QString::fromLatin1(r.good));
    }
    type(dialog, "edServer", QStringLiteral("smtps://mail.example.test:465"));
    dialog.findChild<QComboBox *>(QStringLiteral("cbTls"))->setCurrentText(QStringLiteral("tls"));
    dialog.btnOKClick();
    EXPECT_EQ(dialog.problem(), QString());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    MailSettings expected;
    expected.server = QStringLiteral("smtps://mail.example.test:465");
    expected.tls = MailSettings::Tls::Tls;
    expected.from = QStringLiteral("plova@example.test");
    expected.to = QStringLiteral("ops@example.test; night@example.test");
    expected.escalateAfterMinutes = 15;
    expected.escalateTo = QStringLiteral("boss@example.test");
    expected.repeatMinutes = 30;
    expected.allClearAt = QTime(7, 30);
    // The accepted settings are both returned by the dialog and saved to the file. "07:30" becomes
    // QTime(7, 30), and "30" and "15" become minute counts.
    EXPECT_EQ(dialog.settings(), expected);
    EXPECT_EQ(loadMailSettings(IniFile(settingsFile)), expected);
    // A new dialog built from the saved settings writes the time back zero-padded as "07:30",
    // which is the only form OK accepts.
    MailSettingsDialog again(expected, settingsFile, QStringLiteral("dock-3"));
    EXPECT_EQ(again.findChild<QLineEdit *>(QStringLiteral("edAllClearAt"))->text(), QStringLiteral("07:30"));
}

TEST_F(MailSettingsDialogTest, TestMessageArrivesOrSaysPlainlyWhatFailed)
{
    ASSERT_TRUE(test::makeLoopbackCertificate(folder));
    // The sink's login uses the same user and password. The end of this test shows that a wrong
    // password in this file makes the send fail.
    ASSERT_TRUE(test::writeNetrc(QDir::homePath(), QStringLiteral("alarm"), QStringLiteral("s3cret")));
    SmtpSink::Options options;
    options.certificate = folder + QStringLiteral("/server.pem");
    options.key = folder + QStringLiteral("/server.key");
    options.user = QStringLiteral("alarm");
    options.password = QStringLiteral("s3cret");
    SmtpSink sink;
    ASSERT_TRUE(sink.start(folder, options)) << qPrintable(sink.errorOutput());

    MailSettings s;
    s.server = QStringLiteral("smtp://127.0.0.1:%1").arg(sink.port());
    s.from = QStringLiteral("plova@example.test");
    s.to = QStringLiteral("ops@example.test");
    s.caFile = options.certificate;
    MailSettingsDialog dialog(s, settingsFile, QStringLiteral("dock-3"));
    EXPECT_EQ(sendTest(dialog), QStringLiteral("Test message sent to ops@example.test."));
    const std::optional<QJsonObject> mail = sink.waitForMail();
    ASSERT_TRUE(mail);
    // The subject ends with the name given to the dialog's constructor.
    EXPECT_EQ((*mail)["subject"].toString(), QStringLiteral("Test message from Plova Temperature on dock-3"));

    const struct
    {
        const char *field, *value, *saysFirst;
    } failures[] = {
        {"edTo", "nobody@example.test", "Recipient refused: "},
        {"edCaFile", "", "TLS failed: "},
        {"edServer", "smtp://127.0.0.1:1", "Host unreachable: "},
    };
    // Rows are not undone, so the changes pile up. Each later row must fail at an earlier step:
    // the empty CA file fails TLS before the refused recipient is reached, and port 1 fails before
    // any TLS.
    for (const auto &f : failures) {
        type(dialog, f.field, QString::fromLatin1(f.value));
        const QString said = sendTest(dialog);
        // Only the leading part of the message is fixed; the rest may vary.
        EXPECT_TRUE(said.startsWith(QLatin1String(f.saysFirst))) << f.field << ": " << qPrintable(said);
    }
    type(dialog, "edServer", s.server);
    type(dialog, "edCaFile", s.caFile);
    type(dialog, "edTo", s.to);
    ASSERT_TRUE(test::writeNetrc(QDir::homePath(), QStringLiteral("alarm"), QStringLiteral("wrong")));
    const QString refused = sendTest(dialog);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Login refused: "))) << qPrintable(refused);
    // A short wait finds no further mail, so none of the failed sends delivered anything.
    EXPECT_EQ(sink.waitForMail(300), std::nullopt);
    // Sending a test message never saves, so the file still loads as defaults.
    EXPECT_EQ(loadMailSettings(IniFile(settingsFile)), MailSettings()) << "a test keeps nothing";
}

} // namespace
} // namespace plova
