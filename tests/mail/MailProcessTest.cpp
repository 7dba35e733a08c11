// plova-monitor sending queued alarm e-mail, killed with SIGKILL in the
// middle and started again: every message arrives, none twice.
#include "SmtpSink.h"
#include "datalog/DataLog.h"
#include "mail/MailQueue.h"
#include "mail/MailSettings.h"
#include "platform/AppPaths.h"
#include "settings/IniFile.h"
#include "support/MonitorProcess.h"
#include "support/ReaderSimProcess.h"
#include "support/SqliteRows.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace plova {
namespace {

using test::MonitorProcess;
using test::ReaderSimProcess;
using test::SmtpSink;

// The number of messages queued before the monitor starts; the test expects each to arrive exactly
// once.
constexpr int kMessages = 5;

TEST(MailProcessTest, KilledWhileSendingThenStartedAgainSendsEachQueuedMessageOnce)
{
    // Both helper programs come from environment variables; without them the test is skipped.
    if (!ReaderSimProcess::available() || !MonitorProcess::available())
        GTEST_SKIP() << "PLOVA_READER_SIM or PLOVA_MONITOR is not set";
    const QString home = test::freshFolder(QStringLiteral("home"));
    const AppPaths paths = AppPaths::under(home + QStringLiteral("/Documents"));
    ASSERT_TRUE(QDir().mkpath(paths.dataFolder));
    const QString serverFolder = test::freshFolder(QStringLiteral("smtp"));
    ASSERT_TRUE(test::makeLoopbackCertificate(serverFolder));
    // The .netrc goes into the fake home the monitor is started with, so it finds the login there.
    ASSERT_TRUE(test::writeNetrc(home, QStringLiteral("alarm"), QStringLiteral("s3cret")));

    // Each message waits a second at its first recipient, so the kill comes
    // while one is on its way and before the server took it.
    SmtpSink sink;
    SmtpSink::Options options;
    options.certificate = serverFolder + QStringLiteral("/server.pem");
    options.key = serverFolder + QStringLiteral("/server.key");
    options.user = QStringLiteral("alarm");
    options.password = QStringLiteral("s3cret");
    options.delaySeconds = 1;
    ASSERT_TRUE(sink.start(serverFolder, options)) << qPrintable(sink.errorOutput());

    ReaderSimProcess sim;
    // TCP port 0 lets the simulator pick a free port, which is read back through tcpPort().
    ASSERT_TRUE(sim.start({"--tcp", "127.0.0.1:0", "--tag", "uid=E004015000000001 name=Hall kind=1 t=22"}))
        << qPrintable(sim.errorOutput());
    const IniFile settings(paths.settingsFile);
    settings.writeString("MX530", "NAME001", QStringLiteral("Sim,1,127.0.0.1,%1,0,0,0").arg(sim.tcpPort()));
    settings.writeString("Tag", "0001", "NAME001,Hall,E004015000000001");
    MailSettings mail;
    mail.server = QStringLiteral("smtp://127.0.0.1:%1").arg(sink.port());
    mail.from = QStringLiteral("plova@station.test");
    mail.to = QStringLiteral("ops@example.test");
    mail.caFile = options.certificate;
    ASSERT_TRUE(saveMailSettings(settings, mail));

    DataLog(paths.dataLogFile).createIfMissing();
    QList<qint64> numbers;
    {
        // Scoped so the queue's database handle is closed before the monitor opens the same file.
        MailQueue queue(paths.dataLogFile);
        ASSERT_TRUE(queue.isOpen());
        // All messages are due at once, so the monitor starts sending them as soon as it runs.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 1; i <= kMessages; ++i)
            numbers << queue.add({QStringLiteral("ops@example.test")}, QStringLiteral("Message %1").arg(i),
                                 QStringLiteral("Body %1").arg(i), now, now);
    }

    QStringList subjects;
    // Records each arriving subject; the 20 s timeout lets a stall end the loop instead of
    // hanging.
    const auto receive = [&] {
        const std::optional<QJsonObject> received = sink.waitForMail(20000);
        if (received)
            subjects << (*received)["subject"].toString();
        return received.has_value();
    };
    {
        MonitorProcess first;
        ASSERT_TRUE(first.start(home, {"--reader", "NAME001"}));
        ASSERT_TRUE(receive() && receive()) << qPrintable(first.errorOutput() + sink.errorOutput());
        // "rcpt 3" means the third message reached its first recipient and is in its one-second
        // stall, so the kill lands mid-send.
        ASSERT_TRUE(sink.waitForLine(QStringLiteral("rcpt 3"))) << qPrintable(sink.errorOutput());
        ::kill(pid_t(first.processId()), SIGKILL);
        // A process killed by a signal has no exit code, so waitForExit gives nullopt.
        EXPECT_EQ(first.waitForExit(), std::nullopt) << "killed";
    }
    MonitorProcess second;
    ASSERT_TRUE(second.start(home, {"--reader", "NAME001"}));
    // Receives until all messages have arrived or a receive times out.
    while (subjects.size() < kMessages && receive()) {
    }
    const QString sent =
        QStringLiteral("SELECT count(*) FROM MailQueue WHERE State = 'sent' AND MailNo <= %1").arg(numbers.last());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::sqlRows(paths.dataLogFile, sent) == QList<QStringList>{{"5"}}; }, 10000));
    // An orderly stop this time, which must end with exit code 0.
    second.process().terminate();
    EXPECT_EQ(second.waitForExit(15000), 0) << qPrintable(second.errorOutput());
    EXPECT_TRUE(sim.stop());

    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{"Message 1", "Message 2", "Message 3", "Message 4", "Message 5"}));
    EXPECT_TRUE(sink.stop());
    // The server stored each message once. It saw one more rcpt than messages because the message
    // cut off by the kill was started again.
    EXPECT_EQ(sink.lines().filter(QStringLiteral("stored ")).size(), kMessages) << qPrintable(sink.lines().join('\n'));
    // The one cut off by the kill was begun twice.
    EXPECT_EQ(sink.lines().filter(QStringLiteral("rcpt ")).size(), kMessages + 1)
        << qPrintable(sink.lines().join('\n'));
}

} // namespace
} // namespace plova
