// The operator's alarm command as real processes run it: what it is given,
// how its time limit ends it, and how many run at once.
#include "alarm/AlarmCommand.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace plova {
namespace {

AlarmEvent raised(int number = 1)
{
    AlarmEvent e;
    e.time = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600);
    e.uid = QStringLiteral("E0040000000000%1").arg(number, 2, 10, QLatin1Char('0'));
    e.name = QStringLiteral("Freezer");
    e.kind = AlarmKind::Raised;
    e.value = 31.5;
    e.limit = 30;
    return e;
}

class AlarmCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = test::freshFolder(QStringLiteral("command")); }

    QString quoted(const QString &text) const { return QLatin1Char('"') + text + QLatin1Char('"'); }
    QStringList linesOf(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString folder;
    QStringList failures;
    AlarmCommand::FailureReport report = [this](AlarmEvent failure) { failures << failure.detail; };
};

// A secret the program was started with (libpq's password, say) never
// reaches the command: it sees the event and what any program needs.
TEST_F(AlarmCommandTest, TheCommandSeesTheEventAndNoneOfTheProgramsSecrets)
{
    qputenv("PGPASSWORD", "hunter2");
    qputenv("PLOVA_TEST_SECRET", "also not");
    const QString out = folder + QStringLiteral("/env");
    const QString dump =
        test::writeScript(folder, "dump.sh", "env | cut -d= -f1 | sort > \"$1.new\"; mv \"$1.new\" \"$1\"\n");
    AlarmCommand command(report);
    command.run(quoted(dump) + u' ' + quoted(out), raised());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    qunsetenv("PGPASSWORD");
    qunsetenv("PLOVA_TEST_SECRET");

    QStringList names = linesOf(out);
    // The shell running the script adds its own few.
    names.removeIf([](const QString &name) { return name == "PWD" || name == "SHLVL" || name == "_"; });
    QStringList allowed{"HOME",       "LANG",       "LOGNAME",   "PATH",        "PLOVA_EVENT", "PLOVA_LIMIT",
                        "PLOVA_NAME", "PLOVA_TIME", "PLOVA_UID", "PLOVA_VALUE", "USER"};
    for (const QString &name : names)
        EXPECT_TRUE(allowed.contains(name)) << qPrintable(name);
    EXPECT_TRUE(names.contains("PLOVA_EVENT"));
    EXPECT_TRUE(names.contains("PATH"));
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join(u'\n'));
}

// A script whose child would outlive it: the time limit ends both.
TEST_F(AlarmCommandTest, TheTimeLimitEndsTheCommandWithEverythingItStarted)
{
    const QString childPid = folder + QStringLiteral("/child");
    const QString forking = test::writeScript(folder, "forking.sh", "sleep 60 &\necho $! > \"$1\"\nwait\n");
    AlarmCommand command(report, 500);
    command.run(quoted(forking) + u' ' + quoted(childPid), raised());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
    EXPECT_EQ(failures, QStringList{"raised: " + forking + " killed after 0.5 s"});
    const QStringList pid = linesOf(childPid);
    ASSERT_EQ(pid.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(QStringLiteral("/proc/") + pid[0]).exists(); }, 5000))
        << "the script's sleep " << qPrintable(pid[0]) << " runs on";
    EXPECT_EQ(command.running(), 0);
}

// Fifty alarms at once: four commands at a time, in order, none lost; past
// the queue's bound a command is dropped and said so.
TEST_F(AlarmCommandTest, AtMostFourRunAtOnceAndTheRestWaitInOrder)
{
    const QString log = folder + QStringLiteral("/runs");
    const QString slow =
        test::writeScript(folder, "slow.sh", "echo \"start $2\" >> \"$1\"\nsleep 0.2\necho \"end $2\" >> \"$1\"\n");
    AlarmCommand command(report);
    for (int i = 1; i <= 50; ++i)
        command.run(quoted(slow) + u' ' + quoted(log) + QStringLiteral(" %1").arg(i), raised(i));
    EXPECT_EQ(command.running(), AlarmCommand::kMaxRunning);
    EXPECT_EQ(command.waiting(), 46);
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesOf(log).filter(QRegularExpression("^end ")).size() == 50; }, 30000));

    int runningNow = 0, most = 0;
    QList<int> started;
    for (const QString &line : linesOf(log)) {
        runningNow += line.startsWith("start") ? 1 : -1;
        most = std::max(most, runningNow);
        if (line.startsWith("start"))
            started << line.section(u' ', 1).toInt();
    }
    EXPECT_EQ(most, AlarmCommand::kMaxRunning);
    ASSERT_EQ(started.size(), 50);
    // Each waited its turn: none started before one queued ahead of it by
    // more than the four that start together.
    for (int i = 0; i < started.size(); ++i)
        EXPECT_LE(std::abs(started[i] - (i + 1)), AlarmCommand::kMaxRunning - 1) << i;
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join(u'\n'));

    const QString hanging = test::writeScript(folder, "hang.sh", "exec sleep 60\n");
    for (int i = 0; i < AlarmCommand::kMaxRunning + AlarmCommand::kMaxWaiting + 1; ++i)
        command.run(quoted(hanging), raised());
    EXPECT_EQ(failures, QStringList{QStringLiteral("raised: %1 not run: %2 commands were waiting")
                                        .arg(hanging)
                                        .arg(AlarmCommand::kMaxWaiting)});
}

} // namespace
} // namespace plova
