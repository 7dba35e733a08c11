// Where alarm events go beyond the journal: desktop notifications over a
// session bus of the test's own (a real dbus-daemon with a notification
// service registered by the test), and the operator's alarm command.
#include "alarm/AlarmDispatcher.h"
#include "alarm/LoginName.h"
#include "datalog/DataLog.h"
#include "datalog/SqliteDb.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

// What org.freedesktop.Notifications receives.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Each entry joins the app name, summary and body with " | ".
    QStringList received; // "summary | body"

public slots:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received << appName + QStringLiteral(" | ") + summary + QStringLiteral(" | ") + body;
        // The count doubles as the notification id, so ids start at 1 and every call gets a new
        // one.
        return uint(received.size());
    }
};

// dbus-daemon --session of this test, stopped at the end.
class SessionBus
{
public:
    bool start()
    {
        // --nofork keeps the daemon a child of m_daemon so the destructor can stop it.
        // --print-address=1 writes the bus address to standard output as one line.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000))
            return false;
        // Waits in 5-second steps until a whole line is buffered; any step with no output fails
        // the start.
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(5000))
                return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~SessionBus()
    {
        // terminate asks the daemon to stop. If it is still up after 5 s, kill ends it so no
        // daemon outlives the test.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    QString address;

private:
    QProcess m_daemon;
};

// One event at a fixed time with a +1 h offset. An empty uid gives the name Bench, used for the
// link-lost events below.
AlarmEvent event(AlarmKind kind, const QString &uid = QStringLiteral("E004000000000001"))
{
    AlarmEvent e;
    e.time = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600);
    e.uid = uid;
    e.name = uid.isEmpty() ? QStringLiteral("Bench") : QStringLiteral("Freezer");
    e.kind = kind;
    // Only raise and clear carry a quantity, bound and value: 31.5 lies above the limit 30, and
    // 29.25 below it.
    if (kind == AlarmKind::Raised || kind == AlarmKind::Cleared) {
        e.quantity = AlarmQuantity::Temperature;
        e.bound = AlarmBound::High;
        e.value = kind == AlarmKind::Raised ? 31.5 : 29.25;
    }
    // These limits show up as "120 s" and "10 s" in the expected notification bodies.
    e.limit = kind == AlarmKind::NoReading ? 120 : kind == AlarmKind::LinkLost ? 10 : 30;
    return e;
}

class AlarmDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::freshFolder(QStringLiteral("alarm"));
        logPath = folder + QStringLiteral("/ORMX530.db");
        // The data log and its alarm journal table must both exist before a dispatcher journals
        // into them.
        DataLog(logPath).createIfMissing();
        ASSERT_TRUE(AlarmJournal::createTableIfMissing(logPath));
        // The tests steer the dispatcher to their own bus, or to none, through this variable;
        // TearDown puts back the caller's value.
        savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override { qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress); }

    QList<AlarmEvent> journal() const
    {
        // A window from 2000 to a day past now takes in every event a test writes.
        return queryAlarmEvents(
            logPath, {QString(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime::currentDateTime().addDays(1)});
    }
    // The journal's command failures, oldest first.
    QStringList failures() const
    {
        QStringList details;
        for (const AlarmEvent &e : journal())
            if (e.kind == AlarmKind::CommandFailed)
                details.prepend(e.detail);
        return details;
    }

    QString folder;
    QString logPath;
    QByteArray savedAddress;
    AlarmSettings settings;
};

// Five events are published but only three notifications are expected: Acknowledged and Cleared
// bring none, yet all five are journaled.
TEST_F(AlarmDispatcherTest, RaisesSilencesAndLostLinksReachTheDesktopOverTheSessionBus)
{
    SessionBus bus;
    ASSERT_TRUE(bus.start()) << "dbus-daemon --session did not start";
    NotificationService service;
    {
        // The named connection outlives this scoped object and keeps serving until
        // disconnectFromBus at the end.
        QDBusConnection serving = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-notifications"));
        ASSERT_TRUE(serving.isConnected());
        ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    // Points the dispatcher at the test's bus instead of any desktop bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    {
        AlarmDispatcher dispatcher(settings, {});
        dispatcher.useJournal(logPath);
        for (AlarmKind kind : {AlarmKind::Raised, AlarmKind::Acknowledged, AlarmKind::Cleared, AlarmKind::NoReading})
            dispatcher.publish(event(kind));
        dispatcher.publish(event(AlarmKind::LinkLost, QString()));
        // Calls on one connection arrive in order: the last one there means
        // every earlier one was.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.received.size() >= 3; }, 10000));
    }
    EXPECT_EQ(service.received,
              (QStringList{"Plova Temperature | Alarm: Freezer [E004000000000001] | temperature 31.5 beyond the high "
                           "limit 30 at 2024/03/05 10:00:00",
                           "Plova Temperature | No reading: Freezer [E004000000000001] | Not heard for 120 s at "
                           "2024/03/05 10:00:00",
                           "Plova Temperature | Link lost: Bench | No answer from the reader for 10 s at 2024/03/05 "
                           "10:00:00"}));
    // All five events are journaled, whether notified or not.
    EXPECT_EQ(journal().size(), 5);
    // Drops the named connection so later tests start without the service.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-notifications"));
}

// Another program (a second plova-monitor on the same data log) holding the
// write lock while events happen.
TEST_F(AlarmDispatcherTest, EventsKeptOutByALockWaitInOrderAndTheNoteGoesOnceTheyAreWritten)
{
    // With an empty bus address no notification can go out, so only the journal and the notes
    // count here.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    qint64 now = 0;
    QStringList notes;
    AlarmDispatcher dispatcher(
        settings, [&notes](const QString &text) { notes << text; }, 500, [&now] { return now; });
    dispatcher.useJournal(logPath);
    const auto kinds = [this] {
        QStringList texts;
        for (const AlarmEvent &e : journal())
            texts.prepend(alarmKindText(e.kind));
        return texts;
    };

    // A second connection takes the write lock with BEGIN IMMEDIATE, so every dispatcher write
    // meets a busy database.
    SqliteDb other(logPath, SqliteDb::Mode::ReadWrite);
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    dispatcher.publish(event(AlarmKind::Raised));
    now += 100;
    dispatcher.publish(event(AlarmKind::Acknowledged));
    // Only 100 ms into the lock: both events wait and no note is made.
    dispatcher.retryJournal();
    EXPECT_TRUE(notes.isEmpty()) << "a lock of a moment is no news";
    EXPECT_EQ(dispatcher.journalWaiting(), 2);
    // Moving the clock past kBusyBeforeReportMs makes the lock old enough that this retry reports
    // kJournalProblem.
    now += AlarmDispatcher::kBusyBeforeReportMs;
    dispatcher.retryJournal();
    EXPECT_EQ(notes, QStringList{AlarmDispatcher::kJournalProblem});
    // A third event behind the same lock joins the backlog without repeating the note.
    dispatcher.publish(event(AlarmKind::Cleared));
    EXPECT_EQ(notes.size(), 1) << "said once";
    ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));

    // No new event is needed: a retry writes the backlog and takes the note back.
    dispatcher.retryJournal();
    EXPECT_EQ(kinds(), (QStringList{"raised", "acknowledged", "cleared"}));
    // The second note, empty, follows the retry that wrote the backlog.
    EXPECT_EQ(notes, (QStringList{AlarmDispatcher::kJournalProblem, QString()}));
    EXPECT_EQ(dispatcher.journalWaiting(), 0);

    // What still waits at the end of a run is written by the close.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    // Published while locked, this event stays waiting; the lock is released before closeJournal,
    // which then writes it.
    dispatcher.publish(event(AlarmKind::NoReading));
    ASSERT_TRUE(other.exec(QStringLiteral("COMMIT")));
    dispatcher.closeJournal();
    EXPECT_EQ(kinds(), (QStringList{"raised", "acknowledged", "cleared", "no reading"}));
    // Still two notes: the clock was not moved, so this short wait never reached the report
    // threshold.
    EXPECT_EQ(notes.size(), 2);
}

TEST_F(AlarmDispatcherTest, WithoutABusOrWithoutTheServiceEventsAreStillJournaled)
{
    SessionBus bus;
    ASSERT_TRUE(bus.start());
    // First no bus at all, then a bus where no notification service is registered. Each pass must
    // journal its two events, four in all.
    for (const QByteArray &address : {QByteArray(), bus.address.toUtf8()}) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        AlarmDispatcher dispatcher(settings, {});
        dispatcher.useJournal(logPath);
        dispatcher.publish(event(AlarmKind::Raised));
        dispatcher.publish(event(AlarmKind::LinkLost, QString()));
    }
    EXPECT_EQ(journal().size(), 4);
}

TEST_F(AlarmDispatcherTest, TheCommandGetsTheEventWithoutAShellAndItsFailuresAreJournaled)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    const QString out = folder + QStringLiteral("/seen env");
    const QString record = test::writeScript(
        folder, QStringLiteral("record event.sh"),
        "{ env | grep -E '^PLOVA_(EVENT|UID|NAME|VALUE|LIMIT|TIME)=' | sort; echo \"arg=$2\"; } > \"$1.new\"\n"
        "mv \"$1.new\" \"$1\"\n");
    const QString pwned = folder + QStringLiteral("/pwned");
    // The script path holds a space, and the third argument holds shell syntax. Had a shell parsed
    // the line, touch would have created pwned.
    settings.command = QStringLiteral("\"%1\" \"%2\" \"$(touch %3); touch %3\"").arg(record, out, pwned);
    AlarmDispatcher dispatcher(settings, {}, 500);
    dispatcher.useJournal(logPath);
    dispatcher.publish(event(AlarmKind::Cleared)); // not a command's business
    dispatcher.publish(event(AlarmKind::Raised));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QFile seen(out);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    // The time keeps the event's +01:00 offset in ISO form, and arg= shows the third argument
    // reached the script word for word.
    EXPECT_EQ(
        QString::fromUtf8(seen.readAll()),
        QStringLiteral("PLOVA_EVENT=raised\nPLOVA_LIMIT=30\nPLOVA_NAME=Freezer\nPLOVA_TIME=2024-03-05T10:00:00+01:00\n"
                       "PLOVA_UID=E004000000000001\nPLOVA_VALUE=31.5\narg=$(touch %1); touch %1\n")
            .arg(pwned));
    EXPECT_FALSE(QFile::exists(pwned)) << "no shell saw the arguments";

    const QString failing = test::writeScript(folder, QStringLiteral("fail.sh"), "exit 3\n");
    const QString hanging = test::writeScript(folder, QStringLiteral("hang.sh"), "exec sleep 60\n");
    const QString missing = folder + QStringLiteral("/none/such");
    // The dispatcher picks up each change to settings.command, so three NoReading events run three
    // programs: one exiting 3, one outliving the 500 ms limit, and one that does not exist.
    for (const QString &program : {failing, hanging, missing}) {
        settings.command = QLatin1Char('"') + program + QLatin1Char('"');
        dispatcher.publish(event(AlarmKind::NoReading));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures().size() >= 3; }, 10000)) << qPrintable(failures().join('\n'));
    QStringList got = failures();
    // Both sides are sorted because the three commands finish in no set order.
    std::sort(got.begin(), got.end());
    QStringList expected{"no reading: " + failing + " exited with 3", "no reading: " + hanging + " killed after 0.5 s",
                         "no reading: " + missing + " could not be started"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // Each failure is journaled under the uid of the event whose command failed.
    for (const AlarmEvent &e : journal()) {
        if (e.kind == AlarmKind::CommandFailed) {
            EXPECT_EQ(e.uid, "E004000000000001");
        }
    }
}

// The relay (alarm e-mail) hears every event, in order, once the journal has
// it and with the operator's name on it.
TEST_F(AlarmDispatcherTest, EveryEventGoesOnToTheRelayOnceJournalled)
{
    // A sink recording, per event, its kind, operator name and how many journal rows exist at that
    // moment.
    struct Relay : AlarmSink
    {
        std::function<int()> journalled;
        QStringList heard;
        void publish(AlarmEvent e) override
        {
            heard << QStringLiteral("%1 by %2 after %3 journalled")
                         .arg(alarmKindText(e.kind), e.operatorName)
                         .arg(journalled());
        }
    } relay;
    // Counting the journal inside publish shows whether the event was written before the relay
    // heard it.
    relay.journalled = [this] { return int(journal().size()); };
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    AlarmDispatcher dispatcher(settings, {});
    dispatcher.useJournal(logPath);
    dispatcher.setRelay(&relay);
    for (AlarmKind kind : {AlarmKind::Raised, AlarmKind::Acknowledged, AlarmKind::Cleared})
        dispatcher.publish(event(kind));
    // The operator name is the login of whoever runs the test.
    const QString who = loginName();
    // The counts 1, 2 and 3 show each event was in the journal before the relay heard it.
    EXPECT_EQ(relay.heard,
              (QStringList{"raised by " + who + " after 1 journalled", "acknowledged by " + who + " after 2 journalled",
                           "cleared by " + who + " after 3 journalled"}));
}

} // namespace
} // namespace plova

#include "AlarmDispatcherTest.moc"
