// The limits a tag was judged against, read back from the journal's limits
// rows, each case small enough to follow by hand.
#include "monitor/LimitRecord.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

const QString kUid = QStringLiteral("E004010000001111");
// Every row is an offset from this moment, and expected periods are built from the same offset in
// milliseconds since the epoch, so both sides compare exactly.
const QDateTime kStart(QDate(2024, 6, 1), QTime(8, 0));

// A row `minutes` after 08:00.
AlarmEvent row(int minutes, AlarmKind kind, const QString &uid, const char *detail)
{
    AlarmEvent event;
    event.time = kStart.addSecs(minutes * 60);
    event.kind = kind;
    event.uid = uid;
    event.detail = QString::fromLatin1(detail);
    return event;
}

// Rows from bars carry an empty UID, as the limits a start put in force for all tags. Rows from
// own carry the tag's UID. Rows from changed hold "old -> new", with "none" meaning no limits of
// the tag's own.
AlarmEvent bars(int minutes, const char *stored) { return row(minutes, AlarmKind::LimitsInForce, QString(), stored); }
AlarmEvent own(int minutes, const char *stored) { return row(minutes, AlarmKind::LimitsInForce, kUid, stored); }
AlarmEvent changed(int minutes, const char *detail) { return row(minutes, AlarmKind::LimitsChanged, kUid, detail); }

LimitPeriod period(int minutes, LimitPair temperature, LimitPair humidity)
{
    // A period is its start in milliseconds since the epoch, then the temperature pair, then the
    // humidity pair.
    return {kStart.addSecs(minutes * 60).toMSecsSinceEpoch(), temperature, humidity};
}

// kNone is a pair with no limits: own limits such as "2,8,,,0" leave both humidity fields empty.
const LimitPair kBarsT{20, 30}, kBarsH{40, 60}, kOwnT{2, 8}, kNone{};

TEST(LimitRecordTest, PeriodsFollowTheTagsOwnLimitsElseTheLatestStartsBars)
{
    const struct
    {
        const char *what;
        QList<AlarmEvent> journal;
        LimitPeriods expected;
    } cases[] = {
        {"a start's own limits take the place of its bars at the same moment",
         {bars(0, "20,30,40,60,0"), own(0, "2,8,,,0")},
         {period(0, kOwnT, kNone)}},
        {"own limits set and removed",
         {bars(0, "20,30,40,60,0"), changed(10, "none -> 2,8,,,0"), changed(20, "2,8,,,0 -> none")},
         {period(0, kBarsT, kBarsH), period(10, kOwnT, kNone), period(20, kBarsT, kBarsH)}},
        {"a later start's bars leave the tag's own limits in force; removed, the latest bars apply",
         {changed(0, "none -> 2,8,,,0"), bars(10, "25,35,40,60,0"), changed(20, "2,8,,,0 -> none")},
         {period(0, kOwnT, kNone), period(20, {25, 35}, kBarsH)}},
        {"removed before any start: the bars on screen",
         {changed(5, "2,8,,,0 -> none")},
         {period(5, {18, 26}, kBarsH)}},
        {"a start that changes nothing begins no period; a delay is no limit",
         {bars(0, "20,30,40,60,0"), bars(10, "20,30,40,60,0"), own(20, "20,30,40,60,5")},
         {period(0, kBarsT, kBarsH)}},
        {"other tags' rows, other events and rows that cannot be read are passed over",
         {changed(0, "garbage"), own(1, "2,x,,,0"),
          row(2, AlarmKind::LimitsChanged, "E004010000002222", "none -> 1,9,,,0"), row(3, AlarmKind::Raised, kUid, ""),
          changed(4, "none -> 2,8,,,0 junk"), row(5, AlarmKind::LimitsInForce, kUid.toLower(), "2,8,,,0")},
         {period(5, kOwnT, kNone)}},
    };
    // Only the temperature bars on screen are set, to 18..26. The fourth case expects the humidity
    // pair to be kBarsH, so the settings' unset humidity bars must equal 40..60.
    MonitorSettings barsNow;
    barsNow.temperatureLow = 18;
    barsNow.temperatureHigh = 26;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written oldest first here; the journal is read newest first.
        QList<AlarmEvent> journal(c.journal.crbegin(), c.journal.crend());
        // Example, the third case: own limits 2..8 hold from minute 0. The start at 10 with bars
        // 25..35 begins no period because the own limits stay in force. Their removal at 20 brings
        // the latest bars, 25..35 with 40..60. The sixth case shows that a row with a lower-case
        // UID still counts, while trailing text after the new limits makes a row unreadable.
        EXPECT_EQ(recordedLimitPeriods(journal, kUid, barsNow), c.expected);
    }
}

} // namespace
} // namespace plova
