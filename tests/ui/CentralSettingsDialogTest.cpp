// "Central Database" against a PostgreSQL server of the test's own: the test
// button says what fails, OK keeps the section without a password, and the
// status bar follows the forwarder.
#include "CentralSettingsDialog.h"
#include "AppContext.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "PgSuite.h"
#include "Startup.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::PgServer;

class CentralSettingsDialogTest : public test::PgSuite
{
protected:
    void SetUp() override
    {
        PgSuite::SetUp();
        if (HasFatalFailure())
            return;
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        prepareDataFolder(context.paths);
        IniFile(context.paths.settingsFile).writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");
    }

    // The fields of a station that reaches the test's server.
    void fill(CentralSettingsDialog &dialog, const QString &port, const QString &database)
    {
        type(dialog, "edStation", "Cold room 2");
        type(dialog, "edHost", "127.0.0.1");
        type(dialog, "edPort", port);
        type(dialog, "edDatabase", database);
        type(dialog, "edUser", PgServer::kUser);
        dialog.findChild<QComboBox *>("cboSslMode")->setCurrentText("disable");
    }
    static void type(CentralSettingsDialog &dialog, const char *field, const QString &text)
    {
        dialog.findChild<QLineEdit *>(QString::fromLatin1(field))->setText(text);
    }

    AppContext context;
};

TEST_F(CentralSettingsDialogTest, TestConnectionSaysPlainlyWhatFails)
{
    const QString port = QString::number(server().port());
    const struct
    {
        QString port, database;
        const char *message;
    } cases[] = {
        {port, database(), "Connected: the central database is ready for this station."},
        {QStringLiteral("1"), database(), "The host 127.0.0.1:1 cannot be reached"},
        {port, QStringLiteral("elsewhere"), "The database elsewhere does not exist on 127.0.0.1:"},
        {QStringLiteral("99999"), database(), "The port must be between 1 and 65535."},
    };
    for (const auto &c : cases) {
        CentralSettingsDialog dialog(context.central, context.paths.settingsFile);
        fill(dialog, c.port, c.database);
        dialog.findChild<QPushButton *>("btnTest")->click();
        EXPECT_TRUE(dialog.message().startsWith(QLatin1String(c.message))) << qPrintable(dialog.message());
    }
    qputenv("PGPASSWORD", "wrong");
    CentralSettingsDialog dialog(context.central, context.paths.settingsFile);
    fill(dialog, port, database());
    dialog.btnTestClick();
    EXPECT_TRUE(dialog.message().startsWith("Authentication failed for user plova")) << qPrintable(dialog.message());
    EXPECT_FALSE(context.central.isOn()) << "testing keeps nothing";
}

TEST_F(CentralSettingsDialogTest, OkKeepsTheSectionWithoutAPasswordAndTheStatusBarFollows)
{
    MainWindow window(context);
    window.show();
    const QLabel *status = window.findChild<QLabel *>("sbCentral");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Central: off"; }, 5000)) << qPrintable(status->text());

    test::whenModal<CentralSettingsDialog>([&](CentralSettingsDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Central Database");
        fill(*dialog, QString::number(server().port()), database());
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    window.findChild<QAction *>("mnuCentral")->trigger();

    EXPECT_EQ(context.central.station, "Cold room 2");
    const CentralSettings kept = loadCentralSettings(IniFile(context.paths.settingsFile));
    EXPECT_EQ(kept, context.central);
    QFile file(context.paths.settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(PgServer::kPassword));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Central: up to date"; }, 30000))
        << qPrintable(status->text());
}

} // namespace
} // namespace plova
