// "Central Database" against a PostgreSQL server of the test's own: the test
// button says what fails or is missing and creates nothing, runs while the
// dialog's events flow, can be cancelled; OK keeps the section without a
// password, and the status bar follows the forwarder.
#include "ui/CentralSettingsDialog.h"
#include "ModalDriver.h"
#include "central/CentralSchema.h"
#include "central/PgConnection.h"
#include "program/Startup.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "support/PgSuite.h"
#include "support/TestEnv.h"
#include "ui/MainWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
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
        // On a fatal failure in the suite's set-up, GoogleTest does not run the test body, so
        // nothing more is prepared.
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
        // SSL mode disable is used for every connection to the test's server in this file.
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
    // A database whose tables a station made before.
    ASSERT_FALSE(psql(QStringLiteral("CREATE DATABASE ready_%1").arg(database())).isNull());
    CentralSettings ready = context.central;
    ready.host = QStringLiteral("127.0.0.1");
    ready.port = server().port();
    ready.database = QStringLiteral("ready_") + database();
    ready.user = QString::fromLatin1(PgServer::kUser);
    ready.sslMode = QStringLiteral("disable");
    QString failure;
    {
        // The connection is destroyed at the end of this block, before the dialog cases run.
        const std::unique_ptr<PgConnection> connection = PgConnection::open(ready, &failure);
        ASSERT_NE(connection, nullptr) << qPrintable(failure);
        // An empty string from ensure means the tables were made, so the first case finds a
        // database that is ready.
        ASSERT_EQ(CentralSchema(*connection).ensure(), QString());
    }
    // Messages are compared by prefix, because the tails, such as a port number or the server's
    // text, vary.
    const struct
    {
        QString port, database;
        const char *message;
    } cases[] = {
        {port, ready.database, "Connected: the central database is ready for this station."},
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
    // PGPASSWORD is the environment variable libpq reads for a password; a wrong one makes the
    // last check an authentication failure.
    qputenv("PGPASSWORD", "wrong");
    CentralSettingsDialog dialog(context.central, context.paths.settingsFile);
    fill(dialog, port, database());
    dialog.btnTestClick();
    EXPECT_TRUE(dialog.message().startsWith("Authentication failed for user plova")) << qPrintable(dialog.message());
    // The dialog was given context.central, and pressing Test alone must not turn it on.
    EXPECT_FALSE(context.central.isOn()) << "testing keeps nothing";
}

TEST_F(CentralSettingsDialogTest, TestConnectionCreatesNothingAndSaysWhatIsMissing)
{
    // Counts the tables in the public schema before and after Test, which shows that testing
    // creates none.
    const QString tables = QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'");
    CentralSettingsDialog dialog(context.central, context.paths.settingsFile);
    fill(dialog, QString::number(server().port()), database());
    dialog.btnTestClick();
    // All eight table names are listed as missing, followed by whether this user may create them.
    EXPECT_EQ(dialog.message(),
              "The central tables are missing (plova_schema, rfidiodata, alarmevent, centraltag, audittrail,"
              " rfidiohour, rfidioday, centralstation); "
              "user plova may create them, so forwarding makes them when it first connects.");
    EXPECT_EQ(psql(tables), "0");

    // A role that may read but not add rows: the rights it lacks, by name.
    ASSERT_FALSE(
        psql("CREATE TABLE plova_schema (version integer); CREATE TABLE rfidiodata (x int);"
             " CREATE TABLE alarmevent (x int); CREATE TABLE centraltag (x int); CREATE TABLE audittrail (x int);"
             " CREATE TABLE rfidiohour (x int); CREATE TABLE rfidioday (x int); CREATE TABLE centralstation (x int);"
             " CREATE ROLE reader LOGIN PASSWORD 'reader-secret';"
             " GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader;"
             " GRANT INSERT ON rfidiodata TO reader;"
             " GRANT INSERT, UPDATE ON rfidiohour, rfidioday, centralstation TO reader;")
            .isNull())
        << qPrintable(server().error());
    // Switches to the role created above and its password; the other fields keep what fill set
    // earlier.
    type(dialog, "edUser", "reader");
    qputenv("PGPASSWORD", "reader-secret");
    dialog.btnTestClick();
    // Rights are checked table by table: reader has SELECT on all eight, INSERT on rfidiodata, and
    // INSERT and UPDATE on three more, so it lacks exactly these four.
    EXPECT_EQ(dialog.message(),
              "Missing rights: user reader lacks INSERT on alarmevent, INSERT on centraltag, UPDATE on centraltag,"
              " INSERT on audittrail.");
    // The eight tables made by the statement above, with none added by Test.
    EXPECT_EQ(psql(tables), "8");
}

// A test that waits on a server whose tables another session holds locked:
// the dialog's events flow, a busy sign shows with Cancel, Cancel ends it,
// and without Cancel the statement's time limit does.
TEST_F(CentralSettingsDialogTest, ATestThatWaitsKeepsTheDialogAliveAndEnds)
{
    CentralSettings central;
    central.host = QStringLiteral("127.0.0.1");
    central.port = server().port();
    central.database = database();
    central.user = QString::fromLatin1(PgServer::kUser);
    central.sslMode = QStringLiteral("disable");
    QString failure;
    const std::unique_ptr<PgConnection> holder = PgConnection::open(central, &failure);
    ASSERT_NE(holder, nullptr) << qPrintable(failure);
    ASSERT_EQ(CentralSchema(*holder).ensure(), QString());
    // The open transaction keeps an access exclusive lock on plova_schema, so the dialog's check
    // of the tables blocks until it is cancelled or runs out of time.
    ASSERT_TRUE(holder->exec("BEGIN") && holder->exec("LOCK TABLE plova_schema IN ACCESS EXCLUSIVE MODE"))
        << qPrintable(holder->lastError());

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "bounded");
        CentralSettingsDialog dialog(context.central, context.paths.settingsFile);
        dialog.setLimits({5, 2, 2000});
        // The dialog is shown so that the wait panel can report itself visible.
        dialog.show();
        fill(dialog, QString::number(server().port()), database());
        auto *wait = dialog.findChild<QWidget *>("pnlCentralWait");
        ASSERT_NE(wait, nullptr);
        int ticks = 0;
        bool busySignShown = false;
        QTimer timer;
        // The timer ticks only while the dialog processes events during the btnTest click; on the
        // fifth 20 ms tick the cancel pass clicks btnCancelWait.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            busySignShown = busySignShown || wait->isVisible();
            if (cancel && ticks == 5)
                dialog.findChild<QPushButton *>("btnCancelWait")->click();
        });
        timer.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        // The click returns only after the check has ended, by cancel or by the time limit.
        dialog.findChild<QPushButton *>("btnTest")->click();
        timer.stop();
        EXPECT_GE(ticks, 5) << "the dialog's events flowed while it waited";
        EXPECT_TRUE(busySignShown);
        EXPECT_FALSE(wait->isVisible());
        EXPECT_TRUE(dialog.findChild<QPushButton *>("btnTest")->isEnabled());
        EXPECT_EQ(dialog.message(), cancel ? "Cannot check the central tables: cancelled"
                                           : "Cannot check the central tables: no answer within 2 s");
        // A cancel at about 100 ms must end well under 1.5 s; the bounded pass waits out its 2 s
        // limit and must end under 4 s.
        EXPECT_LT(elapsed.elapsed(), cancel ? 1500 : 4000);
    }
    // The holding connection is still whole, so the lock held through both passes and each wait
    // was a real one.
    EXPECT_FALSE(holder->isBroken()) << "the lock held on";
}

TEST_F(CentralSettingsDialogTest, OkKeepsTheSectionWithoutAPasswordAndTheStatusBarFollows)
{
    MainWindow window(context);
    window.show();
    const QLabel *status = window.findChild<QLabel *>("sbCentral");
    ASSERT_NE(status, nullptr);
    // With no central section saved, the status bar first reads Central: off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Central: off"; }, 5000)) << qPrintable(status->text());

    test::whenModal<CentralSettingsDialog>([&](CentralSettingsDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Central Database");
        fill(*dialog, QString::number(server().port()), database());
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    window.findChild<QAction *>("mnuCentral")->trigger();

    EXPECT_EQ(context.central.station, "Cold room 2");
    // The saved section loads back equal to the settings now in force.
    const CentralSettings kept = loadCentralSettings(IniFile(context.paths.settingsFile));
    EXPECT_EQ(kept, context.central);
    QFile file(context.paths.settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw file is searched rather than the loaded settings, so a password under any key would
    // be found.
    EXPECT_FALSE(file.readAll().contains(PgServer::kPassword));
    // Once the section is on, the label follows the forwarder; up to 30 s are allowed for it to
    // reach up to date.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Central: up to date"; }, 30000))
        << qPrintable(status->text());
}

} // namespace
} // namespace plova
