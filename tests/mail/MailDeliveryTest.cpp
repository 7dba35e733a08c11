// Alarm e-mail against a real SMTP server on loopback (aiosmtpd, STARTTLS
// with a certificate made here and a login from ~/.netrc), the mail worker
// driven pass by pass on a virtual clock.
#include "SmtpSink.h"
#include "datalog/AlarmJournal.h"
#include "datalog/DataLog.h"
#include "mail/MailOutbox.h"
#include "mail/MailQueue.h"
#include "mail/MailRetry.h"
#include "mail/MailWorker.h"
#include "mail/SmtpSender.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSysInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

using test::SmtpSink;

// The same UID is written as RFIDUid into the RFIDIOData rows the tests insert, so those readings
// and these events name one tag.
const QString kUid = QStringLiteral("E0040150000000AA");
// Origin of the virtual clock: every pass gets kNight plus some seconds, so 03:12 in an expected
// text is kNight itself, and +70 s becomes 03:13.
const QDateTime kNight(QDate(2026, 12, 14), QTime(3, 12));

// Builds a high-temperature alarm on the freezer tag with value -8.0 against limit -10. The mail
// texts render these as "-8.0 °C above -10 °C". Tests pick the kind and time, and some override
// fields afterwards.
AlarmEvent freezerEvent(AlarmKind kind, const QDateTime &time)
{
    AlarmEvent e;
    e.time = time;
    e.uid = kUid;
    e.name = QStringLiteral("Freezer 1");
    e.kind = kind;
    e.quantity = AlarmQuantity::Temperature;
    e.bound = AlarmBound::High;
    e.value = -8.0;
    e.limit = -10;
    e.operatorName = QStringLiteral("anna");
    return e;
}

// The value after "Label:" on its line of a message's body.
QString field(const QString &body, const QString &label)
{
    // Returns the trimmed text after the first line that starts with label plus a colon; "Value:
    // -8.0 °C" with label "Value" gives mid(6), trimmed to "-8.0 °C". A missing label yields "<no
    // Label>", so a failed EXPECT_EQ shows which label was absent instead of comparing against an
    // empty string.
    for (const QString &line : body.split(QLatin1Char('\n')))
        if (line.startsWith(label + QLatin1Char(':')))
            return line.mid(label.size() + 1).trimmed();
    return QStringLiteral("<no %1>").arg(label);
}

// Turns a JSON array from the sink's mail record, such as its "to" list, into strings; a value
// that is not an array gives an empty list, as toArray returns an empty array then.
QStringList texts(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &value : array.toArray())
        list << value.toString();
    return list;
}

class MailDeliveryTest : public ::testing::Test
{
protected:
    // Each test gets a fresh folder with a new data log holding the alarm journal table, a
    // loopback certificate and a .netrc. The sink's options carry the same login, so it accepts
    // exactly what the sender finds in .netrc.
    void SetUp() override
    {
        folder = test::freshFolder(QStringLiteral("mail"));
        dataLog = folder + QStringLiteral("/RFIDData.db3");
        DataLog(dataLog).createIfMissing();
        ASSERT_TRUE(AlarmJournal::createTableIfMissing(dataLog));
        ASSERT_TRUE(test::makeLoopbackCertificate(folder));
        // Written into the real home folder, because that is where the login is looked up. Some
        // tests overwrite it with a wrong password, which is why every SetUp writes it again.
        ASSERT_TRUE(test::writeNetrc(QDir::homePath(), QStringLiteral("alarm"), QStringLiteral("s3cret")));
        options.certificate = folder + QStringLiteral("/server.pem");
        options.key = folder + QStringLiteral("/server.key");
        options.user = QStringLiteral("alarm");
        options.password = QStringLiteral("s3cret");
    }

    // Kept out of SetUp because some tests first set a delay in options or need the server
    // stopped. The port is known only after start and is copied into options so that settings()
    // points at it.
    void startServer()
    {
        ASSERT_TRUE(sink.start(folder, options)) << qPrintable(sink.errorOutput());
        options.port = sink.port();
    }

    // The two recipients are given as one "; "-separated string; tests expect them split into
    // addresses and journalled joined by ";" without the space. caFile trusts the certificate made
    // in SetUp, and clearing it makes TLS fail.
    MailSettings settings() const
    {
        MailSettings s;
        s.server = QStringLiteral("smtp://127.0.0.1:%1").arg(options.port);
        s.tls = MailSettings::Tls::StartTls;
        s.from = QStringLiteral("plova@station.test");
        s.to = QStringLiteral("ops@example.test; night@example.test");
        s.caFile = options.certificate;
        return s;
    }

    // The journal's events of a kind, as "name | detail", oldest first.
    QStringList journalled(AlarmKind kind) const
    {
        QStringList found;
        // The first filter field is left empty and the window spans a year either side of kNight;
        // prepending reverses the order the query returns.
        for (const AlarmEvent &e : queryAlarmEvents(dataLog, {QString(), kNight.addYears(-1), kNight.addYears(1)}))
            if (e.kind == kind)
                found.prepend(e.name + QStringLiteral(" | ") + e.detail);
        return found;
    }

    QList<QStringList> queueRows() const
    {
        // One [State, Attempts] pair per queued message in MailNo order. A database that cannot be
        // read becomes a single "unreadable" row, so comparisons fail visibly rather than matching
        // an empty list.
        return test::sqlRows(dataLog, QStringLiteral("SELECT State, Attempts FROM MailQueue ORDER BY MailNo"))
            .value_or(QList<QStringList>{{QStringLiteral("unreadable")}});
    }

    QString folder;
    QString dataLog;
    // Filled in SetUp and by tests before startServer; port is set only by startServer.
    SmtpSink::Options options;
    // One sink per test, so a worker created later in the same test reaches the same server.
    SmtpSink sink;
};

TEST_F(MailDeliveryTest, RaisedAlarmArrivesWithItsFactsAndTheEventsOfItsMinute)
{
    startServer();
    // A reading ten seconds before the raise, for the alarm mail's "Last readings" section.
    ASSERT_TRUE(
        SqliteDb(dataLog, SqliteDb::Mode::ReadWrite)
            .exec("INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                  " VALUES ('Freezer 1', 'E0040150000000AA', '2026-12-14', '03:11:50', '-8.1', '0', '', '', 1)"));
    // The station name appears in the body's Station field and as the suffix of the Message-ID.
    MailWorker worker(dataLog, QStringLiteral("cold-store"));
    const MailSettings s = settings();

    // The raise and its acknowledgement 40 s later share one message, sent a
    // minute after the first; a clearance after that minute gets its own.
    worker.pass(s, {freezerEvent(AlarmKind::Raised, kNight)}, kNight);
    worker.pass(s, {freezerEvent(AlarmKind::Acknowledged, kNight.addSecs(40))}, kNight.addSecs(40));
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"waiting", "0"}})) << "held for the rest of its minute";
    // At +70 s the first message's minute, kNight to +60, is over, so this pass sends it. The
    // clearance opens a new minute and is held until +130.
    worker.pass(s, {freezerEvent(AlarmKind::Cleared, kNight.addSecs(70))}, kNight.addSecs(70));

    const std::optional<QJsonObject> mail = sink.waitForMail();
    ASSERT_TRUE(mail) << qPrintable(sink.errorOutput());
    // "(and 1 more)" counts the acknowledgement folded into the same message.
    EXPECT_EQ((*mail)["subject"].toString(),
              QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:12 (and 1 more)"));
    EXPECT_EQ((*mail)["from"].toString(), QStringLiteral("plova@station.test"));
    EXPECT_EQ(texts((*mail)["to"]), (QStringList{"ops@example.test", "night@example.test"}));
    const QString body = (*mail)["body"].toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:12\n")))
        << qPrintable(body);
    EXPECT_EQ(field(body, "Station"), QStringLiteral("cold-store"));
    EXPECT_EQ(field(body, "Tag"), QStringLiteral("Freezer 1"));
    EXPECT_EQ(field(body, "UID"), kUid);
    EXPECT_EQ(field(body, "Value"), QStringLiteral("-8.0 °C"));
    EXPECT_EQ(field(body, "Limit"), QStringLiteral("-10 °C (high temperature)"));
    // The time is compared through isoTimeWithOffset, so the expectation follows the local time
    // zone of the test machine.
    EXPECT_EQ(field(body, "Time"), isoTimeWithOffset(kNight));
    // No humidity sensor: its 0 is no reading.
    EXPECT_TRUE(body.contains(QStringLiteral("Last readings:\n  2026-12-14 03:11:50  -8.1 °C\n"))) << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("ACKNOWLEDGED Freezer 1: temperature high by anna at 03:12")))
        << qPrintable(body);
    EXPECT_EQ(field(body, "By"), QStringLiteral("anna"));
    EXPECT_TRUE((*mail)["messageId"].toString().endsWith(QStringLiteral("@cold-store>")));

    // Sixty seconds after the clearance at +70, its own minute is over.
    worker.pass(s, {}, kNight.addSecs(130));
    const std::optional<QJsonObject> cleared = sink.waitForMail();
    ASSERT_TRUE(cleared);
    EXPECT_EQ((*cleared)["subject"].toString(),
              QStringLiteral("CLEARED Freezer 1: temperature back within -10 °C at 03:13"));
    // Attempts counts failed tries only: two first-time successes both leave it at 0.
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"sent", "0"}, {"sent", "0"}}));
    // A MailSent entry has the subject as its name and the recipients joined by ";" as its detail.
    EXPECT_EQ(journalled(AlarmKind::MailSent),
              (QStringList{(*mail)["subject"].toString() + " | ops@example.test;night@example.test",
                           (*cleared)["subject"].toString() + " | ops@example.test;night@example.test"}));
}

TEST_F(MailDeliveryTest, ServerDownThenUpLosesNothingAndSendsNothingTwice)
{
    startServer();
    // Stopped right after starting, so the settings name a port where nothing listens any more.
    ASSERT_TRUE(sink.stop());
    const MailSettings s = settings();
    {
        MailWorker worker(dataLog, QStringLiteral("cold-store"));
        worker.pass(s, {freezerEvent(AlarmKind::Raised, kNight)}, kNight);
        // The first try comes when the raise's minute ends. It fails, leaving Attempts at 1 and
        // one MailFailed entry.
        worker.pass(s, {}, kNight.addSecs(60));
        EXPECT_EQ(queueRows(), (QList<QStringList>{{"waiting", "1"}}));
        ASSERT_EQ(journalled(AlarmKind::MailFailed).size(), 1);
        EXPECT_TRUE(journalled(AlarmKind::MailFailed)[0].contains(QStringLiteral("| Host unreachable: ")))
            << qPrintable(journalled(AlarmKind::MailFailed)[0]);
        // Not tried again before its wait is over, server or not.
        startServer();
        // At +89 s only 29 s have passed since the failed try at +60, one short of the first 30 s
        // wait.
        worker.pass(s, {}, kNight.addSecs(60 + 29));
        EXPECT_EQ(queueRows(), (QList<QStringList>{{"waiting", "1"}}));
    }
    // Another start of the program finds it and sends it once its wait is over.
    MailWorker restarted(dataLog, QStringLiteral("cold-store"));
    // A new worker sends at exactly +90 s, so the message and its due time were kept in the data
    // log, not in the first worker.
    restarted.pass(s, {}, kNight.addSecs(60 + 30));
    const std::optional<QJsonObject> mail = sink.waitForMail();
    ASSERT_TRUE(mail) << qPrintable(sink.errorOutput());
    EXPECT_TRUE((*mail)["subject"].toString().startsWith(QStringLiteral("ALARM Freezer 1:")));
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"sent", "1"}}));
    // A pass a day later finds the message already sent and does nothing.
    restarted.pass(s, {}, kNight.addDays(1));
    // A short timeout is enough here, because the expected outcome is that no mail arrives.
    EXPECT_EQ(sink.waitForMail(500), std::nullopt) << "sent twice";
    EXPECT_EQ(journalled(AlarmKind::MailSent).size(), 1);
}

TEST_F(MailDeliveryTest, ARefusedRecipientKeepsTheMessageFromNoOtherAndOnlyItIsTriedAgain)
{
    startServer();
    MailSettings s = settings();
    // Three recipients; the sink refuses the middle one.
    s.to = QStringLiteral("ops@example.test; nobody@example.test; night@example.test");
    MailWorker worker(dataLog, QStringLiteral("cold-store"));
    worker.pass(s, {freezerEvent(AlarmKind::Raised, kNight)}, kNight);
    worker.pass(s, {}, kNight.addSecs(60));
    QStringList reached;
    // Collects every mail until none comes for a second, however the accepted recipients were
    // split across messages.
    while (const std::optional<QJsonObject> mail = sink.waitForMail(1000))
        reached << texts((*mail)["to"]);
    EXPECT_EQ(reached, (QStringList{"ops@example.test", "night@example.test"}));
    const QString subject = QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:12");
    EXPECT_EQ(journalled(AlarmKind::MailSent), QStringList{subject + " | ops@example.test;night@example.test"});
    ASSERT_EQ(journalled(AlarmKind::MailFailed).size(), 1);
    EXPECT_TRUE(journalled(AlarmKind::MailFailed)[0].startsWith(subject + " | Recipient refused: "));
    // Only the refused address stays on the queued message, which keeps waiting.
    EXPECT_EQ(test::sqlRows(dataLog, QStringLiteral("SELECT State, Recipients FROM MailQueue")),
              (QList<QStringList>{{"waiting", "nobody@example.test"}}));

    // At +90 s the 30 s wait after the first try is over. Only the refused address is tried, and
    // it fails again, adding a second MailFailed but no mail.
    worker.pass(s, {}, kNight.addSecs(60 + 30));
    EXPECT_EQ(sink.waitForMail(500), std::nullopt) << "the others had it already";
    EXPECT_EQ(journalled(AlarmKind::MailFailed).size(), 2);
}

TEST_F(MailDeliveryTest, MessageFailingForADayIsGivenUpAndJournalled)
{
    MailSettings s = settings();
    // Nothing listens on port 1 in these tests, so every try fails as unreachable.
    s.server = QStringLiteral("smtp://127.0.0.1:1");
    MailWorker worker(dataLog, QStringLiteral("cold-store"));
    worker.pass(s, {freezerEvent(AlarmKind::Raised, kNight)}, kNight);
    qint64 tries = 0;
    // The first try is due when the raise's minute ends.
    std::optional<qint64> due = kNight.addSecs(60).toMSecsSinceEpoch();
    // Each pass returns the next due time, so the loop jumps straight to it, one failed try per
    // pass, until pass returns nothing. The 1000 cap stops a loop that never ends.
    while (due && tries < 1000) {
        ++tries;
        due = worker.pass(s, {}, QDateTime::fromMSecsSinceEpoch(*due));
    }
    // The last pass gives the message up, and Attempts equals the number of passes.
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"given up", QString::number(tries)}}));
    // Waits doubling from 30 s to at most 30 minutes fill the day.
    EXPECT_GE(tries, 24 * 2);
    EXPECT_LE(tries, 24 * 2 + 12);
    // Every try except the last journals MailFailed; the last journals MailGivenUp instead.
    EXPECT_EQ(journalled(AlarmKind::MailFailed).size(), tries - 1);
    ASSERT_EQ(journalled(AlarmKind::MailGivenUp).size(), 1);
    EXPECT_TRUE(journalled(AlarmKind::MailGivenUp)[0].contains(QStringLiteral("| Host unreachable: ")));
}

// What an operator reads when a message does not go.
TEST_F(MailDeliveryTest, EachFailureSaysPlainlyWhatFailed)
{
    startServer();
    // Each case changes a working base setup in one way and names the prefix its failure reason
    // must start with. An empty reason means the mail must be sent.
    const struct
    {
        const char *what;
        std::function<void(MailSettings &, QStringList &)> change;
        const char *reason;
    } cases[] = {
        {"sent", [](MailSettings &, QStringList &) {}, ""},
        {"nothing listens", [](MailSettings &s, QStringList &) { s.server = QStringLiteral("smtp://127.0.0.1:1"); },
         "Host unreachable: "},
        {"certificate not trusted", [](MailSettings &s, QStringList &) { s.caFile.clear(); }, "TLS failed: "},
        {"no TLS offered where it is required", [](MailSettings &s, QStringList &) { s.tls = MailSettings::Tls::None; },
         "TLS failed: "},
        {"recipient refused", [](MailSettings &, QStringList &to) { to << QStringLiteral("nobody@example.test"); },
         "Recipient refused: "},
        {"settings unusable", [](MailSettings &s, QStringList &) { s.from = QStringLiteral("not an address"); },
         "From: \"not an address\" is not an e-mail address."},
    };
    // Each case starts again from settings() and a single recipient, so no change leaks into the
    // next case.
    for (const auto &c : cases) {
        MailSettings s = settings();
        QStringList to{QStringLiteral("ops@example.test")};
        c.change(s, to);
        // sendMail is called directly with a raw CRLF message, bypassing the worker and its queue.
        const MailResult result = sendMail(s, to, "Subject: test\r\n\r\ntest\r\n");
        // Only the first qstrlen(reason) characters are compared, so the detail after the prefix
        // may vary. For "sent", the empty prefix always matches, and the next check does the work.
        EXPECT_EQ(result.reason.left(qstrlen(c.reason)), QLatin1String(c.reason))
            << c.what << ": " << qPrintable(result.reason);
        // sent() must be true exactly when the case expects no reason.
        EXPECT_EQ(result.sent(), QByteArrayView(c.reason).isEmpty()) << c.what;
    }
    // Only the password in .netrc changes; the settings stay those of a working send.
    ASSERT_TRUE(test::writeNetrc(QDir::homePath(), QStringLiteral("alarm"), QStringLiteral("wrong")));
    const MailResult wrongLogin = sendMail(settings(), {QStringLiteral("ops@example.test")}, "Subject: t\r\n\r\nt\r\n");
    EXPECT_EQ(wrongLogin.failure, MailFailure::Login);
    EXPECT_TRUE(wrongLogin.reason.startsWith(QLatin1String("Login refused: "))) << qPrintable(wrongLogin.reason);
}

TEST_F(MailDeliveryTest, WrongLoginIsJournalledWithItsReasonAndKeptForARetry)
{
    startServer();
    ASSERT_TRUE(test::writeNetrc(QDir::homePath(), QStringLiteral("alarm"), QStringLiteral("wrong")));
    MailWorker worker(dataLog, QStringLiteral("cold-store"));
    // A no-reading alarm has no quantity. Its limit of 120 is rendered as "no reading for 120 s".
    AlarmEvent silent = freezerEvent(AlarmKind::NoReading, kNight);
    silent.quantity = AlarmQuantity::None;
    silent.limit = 120;
    worker.pass(settings(), {silent}, kNight);
    worker.pass(settings(), {}, kNight.addSecs(60));
    // A refused login is kept for another try, with Attempts at 1, and is not given up.
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"waiting", "1"}}));
    const QStringList failed = journalled(AlarmKind::MailFailed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("ALARM Freezer 1: no reading for 120 s at 03:12 | "))
                && failed[0].contains(" | Login refused: "))
        << qPrintable(failed[0]);
    // Nothing reached the sink, as the login was refused before any mail was sent.
    EXPECT_EQ(sink.waitForMail(300), std::nullopt);
}

TEST_F(MailDeliveryTest, EscalationGoesToItsRecipientsAndTheDailyAllClearSaysWhatIsOpen)
{
    startServer();
    // Two tags, so the daily summary lists both with their last readings.
    ASSERT_TRUE(SqliteDb(dataLog, SqliteDb::Mode::ReadWrite)
                    .exec("INSERT INTO RFIDIOData (RFIDName, RFIDUid, IODate, IOTime, No1, No2, No3, No4, IOStatus)"
                          " VALUES ('Freezer 1', 'E0040150000000AA', '2026-12-14', '03:11:50', '-8.1', '0', '', '', 1),"
                          " ('Hall', 'E0040150000000BB', '2026-12-14', '03:11:55', '21.5', '40', '', '', 2)"));
    MailSettings s = settings();
    // Escalation goes to its own address 15 minutes after the raise, and the daily summary is due
    // at 07:30.
    s.escalateAfterMinutes = 15;
    s.escalateTo = QStringLiteral("boss@example.test");
    s.allClearAt = QTime(7, 30);
    const AlarmEvent raised = freezerEvent(AlarmKind::Raised, kNight);
    AlarmJournal journal(dataLog);
    // The raise is also recorded in the journal, which the summary's "Alarms of the day" later
    // shows.
    ASSERT_TRUE(journal.record(raised));
    MailWorker worker(dataLog, QStringLiteral("cold-store"));

    // pass returns the next due time in milliseconds; here it is the end of the raise's minute.
    EXPECT_EQ(worker.pass(s, {raised}, kNight), kNight.addSecs(60).toMSecsSinceEpoch());
    // After the send, the next thing due is the escalation, 15 minutes after the raise.
    EXPECT_EQ(worker.pass(s, {}, kNight.addSecs(60)), kNight.addSecs(15 * 60).toMSecsSinceEpoch());
    ASSERT_TRUE(sink.waitForMail());
    worker.pass(s, {}, kNight.addSecs(15 * 60));
    const std::optional<QJsonObject> escalated = sink.waitForMail();
    ASSERT_TRUE(escalated);
    EXPECT_EQ((*escalated)["subject"].toString(),
              QStringLiteral("ESCALATED ALARM Freezer 1: -8.0 °C above -10 °C at 03:12, not acknowledged for 15 min"));
    // The escalation goes only to escalateTo, not to the usual recipients.
    EXPECT_EQ(texts((*escalated)["to"]), QStringList{"boss@example.test"});
    EXPECT_TRUE((*escalated)["body"].toString().startsWith(
        QStringLiteral("This alarm has not been acknowledged for 15 min.\n\nALARM Freezer 1:")))
        << qPrintable((*escalated)["body"].toString());
    EXPECT_EQ(field((*escalated)["body"].toString(), "UID"), kUid);

    const QDateTime allClearTime(kNight.date(), QTime(7, 30));
    // From +16 min nothing is due until 07:30 the same day, so the next wake is the summary.
    EXPECT_EQ(worker.pass(s, {}, kNight.addSecs(16 * 60)), allClearTime.toMSecsSinceEpoch());
    worker.pass(s, {}, allClearTime);
    const std::optional<QJsonObject> daily = sink.waitForMail();
    ASSERT_TRUE(daily);
    // The alarm is still unacknowledged, so the summary counts one open alarm.
    EXPECT_EQ((*daily)["subject"].toString(), QStringLiteral("ALARMS OPEN (1): cold-store on 2026-12-14"));
    EXPECT_EQ(texts((*daily)["to"]), (QStringList{"ops@example.test", "night@example.test"}));
    const QString body = (*daily)["body"].toString();
    EXPECT_TRUE(body.contains(QStringLiteral("cold-store, 2026-12-14: 1 alarm open.\n"))) << qPrintable(body);
    // The freezer has no humidity sensor: its 0 is no reading.
    EXPECT_TRUE(body.contains(QStringLiteral("Tags and their last readings:\n"
                                             "  Freezer 1 (E0040150000000AA)  2026-12-14 03:11:50  -8.1 °C\n"
                                             "  Hall (E0040150000000BB)  2026-12-14 03:11:55  21.5 °C  40 %RH\n")))
        << qPrintable(body);
    EXPECT_TRUE(body.contains(QStringLiteral("Alarms of the day:\n  ALARM Freezer 1: -8.0 °C above -10 °C at 03:12\n")))
        << qPrintable(body);

    // Acknowledged: the next day is all clear, and a second program sending
    // from this data log adds no second all-clear for it.
    worker.pass(s, {freezerEvent(AlarmKind::Acknowledged, allClearTime.addSecs(60))}, allClearTime.addSecs(60));
    // A second worker on the same data log, with its own schedule in memory.
    MailWorker other(dataLog, QStringLiteral("cold-store"));
    const QDateTime nextDay = allClearTime.addDays(1);
    worker.pass(s, {}, nextDay);
    // Both workers pass at the same moment. The final short wait shows that only one all-clear
    // goes out between them.
    other.pass(s, {}, nextDay);
    const std::optional<QJsonObject> acknowledged = sink.waitForMail();
    ASSERT_TRUE(acknowledged);
    EXPECT_TRUE((*acknowledged)["subject"].toString().startsWith(QStringLiteral("ACKNOWLEDGED Freezer 1:")));
    const std::optional<QJsonObject> clear = sink.waitForMail();
    ASSERT_TRUE(clear);
    // The next day's date is shown, and the subject turns to "All clear" with no alarm open.
    EXPECT_EQ((*clear)["subject"].toString(), QStringLiteral("All clear: cold-store on 2026-12-15"));
    EXPECT_TRUE((*clear)["body"].toString().contains(QStringLiteral("Alarms of the day:\n  (none)\n")));
    EXPECT_EQ(sink.waitForMail(500), std::nullopt);
}

// A restart while an alarm is open: the loop raises it again, and its
// escalation and reminders go on from its first raise, none sent twice.
TEST_F(MailDeliveryTest, AnAlarmOpenAcrossRestartsIsFollowedUpAsIfNothingHadStopped)
{
    startServer();
    MailSettings s = settings();
    s.escalateAfterMinutes = 15;
    s.escalateTo = QStringLiteral("boss@example.test");
    s.repeatMinutes = 10;
    const auto minute = [](int m) { return kNight.addSecs(m * 60); };
    const auto subjectArriving = [this]() {
        const std::optional<QJsonObject> mail = sink.waitForMail();
        return mail ? (*mail)["subject"].toString() : QStringLiteral("<none>");
    };
    const QString alarm = QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:12");
    {
        MailWorker first(dataLog, QStringLiteral("cold-store"));
        first.pass(s, {freezerEvent(AlarmKind::Raised, minute(0))}, minute(0));
        first.pass(s, {}, minute(1));
        EXPECT_EQ(subjectArriving(), alarm);
        // repeatMinutes of 10 makes the first reminder due 10 minutes after the raise.
        first.pass(s, {}, minute(10));
        const std::optional<QJsonObject> reminder = sink.waitForMail();
        ASSERT_TRUE(reminder);
        EXPECT_EQ((*reminder)["subject"].toString(), QStringLiteral("REMINDER ") + alarm + ", still open after 10 min");
        EXPECT_TRUE(
            (*reminder)["body"].toString().startsWith(QStringLiteral("This alarm is still open after 10 min.")));
    }
    {
        MailWorker second(dataLog, QStringLiteral("cold-store"));
        // The new worker starts with nothing in memory, and the loop raises the alarm again at
        // minute 12 (03:24), which gets its own ALARM mail.
        second.pass(s, {freezerEvent(AlarmKind::Raised, minute(12))}, minute(12));
        second.pass(s, {}, minute(13));
        EXPECT_EQ(subjectArriving(), QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:24"));
        second.pass(s, {}, minute(15));
        // The escalation still counts from the first raise at minute 0, so its text keeps 03:12
        // and is due at minute 15.
        EXPECT_EQ(subjectArriving(), QStringLiteral("ESCALATED ") + alarm + ", not acknowledged for 15 min");
        second.pass(s, {}, minute(20));
        // The reminder at minute 20 is the second one after the first raise, not the first after
        // the restart.
        EXPECT_EQ(subjectArriving(), QStringLiteral("REMINDER ") + alarm + ", still open after 20 min");
    }
    MailWorker third(dataLog, QStringLiteral("cold-store"));
    third.pass(s, {freezerEvent(AlarmKind::Raised, minute(21))}, minute(21));
    // After the re-raise at 03:33 is sent, the next item due is the reminder at minute 30. The
    // escalation already sent is not planned again.
    EXPECT_EQ(third.pass(s, {}, minute(22)), minute(30).toMSecsSinceEpoch());
    EXPECT_EQ(subjectArriving(), QStringLiteral("ALARM Freezer 1: -8.0 °C above -10 °C at 03:33"));
    // At minute 25 nothing is due: no reminder until 30 and no second escalation.
    third.pass(s, {}, minute(25));
    EXPECT_EQ(sink.waitForMail(500), std::nullopt);
}

// The thread: events handed over from the loop's side go out once their
// minute is over, and a stop does not wait for a server that stalls.
TEST_F(MailDeliveryTest, OutboxThreadSendsWhatItIsHandedAndStopsWithoutWaitingForTheServer)
{
    // The sink stalls each message for a minute, far longer than the stop below may take.
    options.delaySeconds = 60;
    startServer();
    // Atomic because the outbox thread reads this clock while the test moves it forward.
    std::atomic<qint64> nowMs = kNight.toMSecsSinceEpoch();
    MailOutbox outbox(dataLog, settings(), QStringLiteral("cold-store"),
                      [&nowMs] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
    outbox.start();
    outbox.publish(freezerEvent(AlarmKind::Raised, kNight));
    // Stored by the thread at the virtual time it was handed over, then due.
    ASSERT_TRUE(QTest::qWaitFor([this] { return queueRows() == QList<QStringList>{{"waiting", "0"}}; }, 10000));
    // Sixty-one seconds later the event's minute is over, so it is due.
    nowMs += 61 * 1000;
    // Makes the thread look at the clock now rather than wait for its own timer.
    outbox.wake();
    // The sink has logged the first recipient, so a send is under way and the server is now
    // stalling.
    ASSERT_TRUE(sink.waitForLine(QStringLiteral("rcpt 1"))) << qPrintable(sink.errorOutput());
    QElapsedTimer stopping;
    stopping.start();
    outbox.stop();
    // Well under the sink's 60 s delay, so the stop did not wait for the server.
    EXPECT_LT(stopping.elapsed(), 10000);
    // The interrupted send counts as no attempt and is journalled as no failure.
    EXPECT_EQ(queueRows(), (QList<QStringList>{{"waiting", "0"}})) << "kept for the next start, untried";
    EXPECT_EQ(journalled(AlarmKind::MailFailed), QStringList());
}

} // namespace
} // namespace plova
