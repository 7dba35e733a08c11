/*
 * Drives MailSchedule, the in-memory planner of alarm follow-ups, with explicit millisecond times,
 * without a server or data log. note() opens or closes alarms from events, matched by UID ignoring
 * case and by what is measured. takeDue() hands out escalations and reminders whose time has come,
 * and nextMs() gives the earliest follow-up or all-clear still ahead. carryOver() takes alarms
 * from an earlier run, which stay inactive until raised again. takeAllClear() reports the daily
 * summary once per day.
 */
#include "mail/MailSchedule.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

// Tests express times as whole minutes after t0.
constexpr qint64 kMinute = 60 * 1000;
const QDateTime kStart(QDate(2026, 3, 2), QTime(6, 0));
const qint64 t0 = kStart.toMSecsSinceEpoch();

// The name is set to the UID, so expected texts can use the UID alone.
AlarmEvent event(AlarmKind kind, const char *uid, AlarmQuantity quantity = AlarmQuantity::Temperature)
{
    AlarmEvent e;
    e.kind = kind;
    e.uid = QString::fromLatin1(uid);
    e.name = e.uid;
    e.quantity = quantity;
    e.bound = AlarmBound::High;
    return e;
}

// Zero for either interval turns that follow-up off, as WithoutTheirSettingsNothingFollowsUp
// shows.
MailSettings followUps(int escalateAfter, int repeat)
{
    MailSettings s;
    s.server = QStringLiteral("smtp://127.0.0.1:25");
    s.to = QStringLiteral("ops@example.test");
    s.escalateTo = QStringLiteral("boss@example.test");
    s.escalateAfterMinutes = escalateAfter;
    s.repeatMinutes = repeat;
    return s;
}

// "reminder A" and "escalation A" for what takeDue gives at a minute.
QStringList dueAt(MailSchedule &schedule, const MailSettings &settings, int minute)
{
    QStringList due;
    for (const MailSchedule::Due &d : schedule.takeDue(settings, t0 + minute * kMinute))
        due << (d.reason == MailSchedule::Reason::Escalation ? QStringLiteral("escalation ")
                                                             : QStringLiteral("reminder "))
                   + d.raised.uid;
    return due;
}

TEST(MailScheduleTest, UnacknowledgedAlarmsEscalateOnceAndRemindUntilAcknowledgedOrCleared)
{
    const MailSettings s = followUps(15, 10);
    MailSchedule schedule;
    schedule.note(event(AlarmKind::Raised, "A"), t0);
    schedule.note(event(AlarmKind::NoReading, "B", AlarmQuantity::None), t0 + 5 * kMinute);
    EXPECT_EQ(schedule.openCount(), 2);
    // A's first reminder is at minute 10 and B's at 5 + 10 = 15, so the earliest is minute 10.
    EXPECT_EQ(schedule.nextMs(s, kStart), t0 + 10 * kMinute);

    EXPECT_EQ(dueAt(schedule, s, 9), QStringList());
    EXPECT_EQ(dueAt(schedule, s, 10), QStringList{"reminder A"});
    EXPECT_EQ(dueAt(schedule, s, 10), QStringList()) << "each once";
    // At 15, A escalates (15 after 0) and B gets its first reminder (10 after 5).
    EXPECT_EQ(dueAt(schedule, s, 15), (QStringList{"escalation A", "reminder B"}));
    EXPECT_EQ(dueAt(schedule, s, 20), (QStringList{"reminder A", "escalation B"}));
    // B's next reminder falls at 25 and A's at 30.
    EXPECT_EQ(schedule.nextMs(s, kStart), t0 + 25 * kMinute);

    // A's humidity and B's limits are other alarms: they change nothing.
    schedule.note(event(AlarmKind::Acknowledged, "A", AlarmQuantity::Humidity), t0 + 21 * kMinute);
    schedule.note(event(AlarmKind::Cleared, "B"), t0 + 21 * kMinute);
    EXPECT_EQ(schedule.openCount(), 2);
    // Lowercase "a" acknowledges A, since UIDs match regardless of case.
    schedule.note(event(AlarmKind::Acknowledged, "a"), t0 + 22 * kMinute);
    // Away for an hour: one reminder for the ones missed, not a burst.
    EXPECT_EQ(dueAt(schedule, s, 80), QStringList{"reminder B"});
    // B keeps its 10-minute grid counted from minute 5, so after the catch-up at 80 the next
    // reminder is at 85.
    EXPECT_EQ(schedule.nextMs(s, kStart), t0 + 85 * kMinute);
    // ReadingAgain closes B's no-reading alarm, leaving nothing open.
    schedule.note(event(AlarmKind::ReadingAgain, "B", AlarmQuantity::None), t0 + 81 * kMinute);
    EXPECT_EQ(schedule.openCount(), 0);
    EXPECT_EQ(dueAt(schedule, s, 1000), QStringList());
    EXPECT_EQ(schedule.nextMs(s, kStart), std::nullopt);
}

TEST(MailScheduleTest, AlarmsCarriedOverGoOnOnlyOnceRaisedAgain)
{
    const MailSettings s = followUps(15, 10);
    MailSchedule before;
    before.note(event(AlarmKind::Raised, "A"), t0);
    before.note(event(AlarmKind::Raised, "B"), t0);
    // By minute 16 both alarms owe an escalation and a reminder; each alarm's escalation comes
    // before its reminder.
    EXPECT_EQ(dueAt(before, s, 16), (QStringList{"escalation A", "reminder A", "escalation B", "reminder B"}));

    // Restarted at minute 20: held over, neither counted nor followed up.
    MailSchedule after;
    // revision() changes whenever the schedule changes, which tells a caller there is something to
    // keep.
    const quint64 empty = after.revision();
    after.carryOver(before.openAlarms(), t0 + 20 * kMinute);
    EXPECT_NE(after.revision(), empty) << "a change to keep";
    EXPECT_EQ(after.openAlarms().size(), 2);
    // Carried-over alarms are kept but are not counted as open.
    EXPECT_EQ(after.openCount(), 0);
    EXPECT_EQ(dueAt(after, s, 21), QStringList());
    EXPECT_EQ(after.nextMs(s, kStart), std::nullopt);

    // A is raised again: it goes on from minute 0, escalated already; B never is.
    after.note(event(AlarmKind::Raised, "a"), t0 + 22 * kMinute);
    EXPECT_EQ(after.openCount(), 1);
    // The reminder at 10 was already taken before the restart, so the next one, due at minute 20,
    // is overdue.
    EXPECT_EQ(after.nextMs(s, kStart), t0 + 20 * kMinute) << "a reminder overdue since minute 20";
    const QList<MailSchedule::Due> due = after.takeDue(s, t0 + 30 * kMinute);
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].reason, MailSchedule::Reason::Reminder);
    EXPECT_EQ(due[0].openedMs, t0);
    // Reminders at 10, 20 and 30 make this the third, still counted from the first raise.
    EXPECT_EQ(due[0].number, 3);
    EXPECT_EQ(dueAt(after, s, 20 + 60), QStringList{"reminder A"}) << "B dropped an hour after the restart";
    EXPECT_EQ(after.openAlarms().size(), 1);
    after.note(event(AlarmKind::Raised, "B"), t0 + 81 * kMinute);
    // B was dropped at minute 80, so its raise at 81 opens a new alarm with its own start time.
    EXPECT_EQ(after.openAlarms().last().openedMs, t0 + 81 * kMinute) << "a new alarm";
}

TEST(MailScheduleTest, WithoutTheirSettingsNothingFollowsUp)
{
    MailSchedule schedule;
    // An empty UID still makes an alarm that can be opened and closed.
    schedule.note(event(AlarmKind::LinkLost, ""), t0);
    MailSettings noAddress = followUps(15, 0);
    noAddress.escalateTo.clear();
    // Either both intervals at zero or no escalation address means nothing is ever due.
    for (const MailSettings &s : {followUps(0, 0), noAddress}) {
        EXPECT_EQ(dueAt(schedule, s, 10000), QStringList());
        EXPECT_EQ(schedule.nextMs(s, kStart), std::nullopt);
    }
    EXPECT_EQ(schedule.openCount(), 1);
    schedule.note(event(AlarmKind::LinkRestored, ""), t0);
    EXPECT_EQ(schedule.openCount(), 0);
}

TEST(MailScheduleTest, TheAllClearComesOnceADayAtItsTimeOrAtOnceWhenStartedLater)
{
    MailSettings s = followUps(0, 0);
    // kStart is 06:00, so the summary falls 90 minutes later on each day.
    s.allClearAt = QTime(7, 30);
    MailSchedule early;
    EXPECT_FALSE(early.takeAllClear(s, kStart));
    EXPECT_EQ(early.nextMs(s, kStart), kStart.addSecs(90 * 60).toMSecsSinceEpoch());
    EXPECT_TRUE(early.takeAllClear(s, kStart.addSecs(90 * 60)));
    // Once it is taken, the same day gives no second summary.
    EXPECT_FALSE(early.takeAllClear(s, kStart.addSecs(3 * 3600)));
    EXPECT_EQ(early.nextMs(s, kStart.addSecs(3 * 3600)), kStart.addDays(1).addSecs(90 * 60).toMSecsSinceEpoch());
    EXPECT_TRUE(early.takeAllClear(s, kStart.addDays(1).addSecs(90 * 60)));

    MailSchedule late;
    // Started at 12:00, after 07:30, the day's summary is due at once, and only once.
    EXPECT_TRUE(late.takeAllClear(s, kStart.addSecs(6 * 3600)));
    EXPECT_FALSE(late.takeAllClear(s, kStart.addSecs(7 * 3600)));

    MailSchedule off;
    // Without allClearAt no summary is ever due.
    EXPECT_FALSE(off.takeAllClear(followUps(0, 0), kStart.addSecs(6 * 3600)));
    EXPECT_EQ(off.nextMs(followUps(0, 0), kStart), std::nullopt);
}

} // namespace
} // namespace plova
