/*
 * Checks the text of alarm mails. alarmMailLine gives one line per event, starting with ALARM,
 * CLEARED or ACKNOWLEDGED, naming the tag or the reader and ending with the time. isMailed picks
 * which kinds are mailed at all. alarmMailContent merges several events into one message whose
 * subject is the first event's line plus a count of the rest, and whose body holds one block per
 * event and the tag's last readings.
 */
#include "mail/AlarmMail.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

// Every event gets the same fixed time, so each expected line ends "at 14:05", with the seconds
// left off.
AlarmEvent at(AlarmKind kind, const QString &uid, const QString &name, AlarmQuantity quantity, AlarmBound bound,
              std::optional<double> value, std::optional<double> limit)
{
    AlarmEvent e;
    e.time = QDateTime(QDate(2026, 7, 1), QTime(14, 5, 30));
    e.kind = kind;
    e.uid = uid;
    e.name = name;
    e.quantity = quantity;
    e.bound = bound;
    e.value = value;
    e.limit = limit;
    return e;
}

TEST(AlarmMailTest, EachMailedEventHasALineThatSaysWhatHappened)
{
    const QString uid = QStringLiteral("E004015000000001");
    const auto T = AlarmQuantity::Temperature, H = AlarmQuantity::Humidity, N = AlarmQuantity::None;
    const auto high = AlarmBound::High, low = AlarmBound::Low, none = AlarmBound::None;
    // Values show one decimal, so 18.25 becomes 18.3, while limits appear as given. Link events
    // say "reader" before the name and carry no UID, and a cleared temperature line names the
    // quantity and the bound it is back within.
    const struct
    {
        AlarmEvent event;
        const char *line;
    } cases[] = {
        {at(AlarmKind::Raised, uid, "Freezer 1", T, high, -8, -10), "ALARM Freezer 1: -8.0 °C above -10 °C at 14:05"},
        {at(AlarmKind::Raised, uid, "Store", H, low, 18.25, 20), "ALARM Store: 18.3 %RH below 20 %RH at 14:05"},
        {at(AlarmKind::NoReading, uid, "Store", N, none, {}, 120), "ALARM Store: no reading for 120 s at 14:05"},
        {at(AlarmKind::LinkLost, {}, "Bench", N, none, {}, 10), "ALARM reader Bench: link lost for 10 s at 14:05"},
        {at(AlarmKind::Cleared, uid, "Freezer 1", T, high, -10.6, -10),
         "CLEARED Freezer 1: temperature back within -10 °C at 14:05"},
        {at(AlarmKind::ReadingAgain, uid, "Store", N, none, {}, 120), "CLEARED Store: reading again at 14:05"},
        {at(AlarmKind::LinkRestored, {}, "Bench", N, none, {}, 10), "CLEARED reader Bench: link restored at 14:05"},
        {at(AlarmKind::Acknowledged, uid, "Freezer 1", T, high, -8, -10),
         "ACKNOWLEDGED Freezer 1: temperature high by (unknown) at 14:05"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(alarmMailLine(c.event), QString::fromUtf8(c.line));
        EXPECT_TRUE(isMailed(c.event.kind)) << c.line;
    }
    // Command, limit and mail bookkeeping kinds are never mailed.
    for (AlarmKind kind : {AlarmKind::CommandFailed, AlarmKind::LimitsInForce, AlarmKind::LimitsChanged,
                           AlarmKind::MailSent, AlarmKind::MailFailed, AlarmKind::MailGivenUp})
        EXPECT_FALSE(isMailed(kind)) << qPrintable(alarmKindText(kind));
}

TEST(AlarmMailTest, SeveralEventsShareOneMessageWithTheFirstAsItsSubject)
{
    const AlarmEvent lost = at(AlarmKind::LinkLost, {}, "Bench", AlarmQuantity::None, AlarmBound::None, {}, 10);
    AlarmEvent silent =
        at(AlarmKind::NoReading, "e004015000000007", "Cellar", AlarmQuantity::None, AlarmBound::None, {}, 120);
    // The third argument maps a UID to recent readings of date, time, temperature and humidity.
    // Its key is in uppercase while the event's UID is in lowercase.
    const MailContent content =
        alarmMailContent({lost, silent}, QStringLiteral("dock-3"),
                         {{QStringLiteral("E004015000000007"), {{"2026-07-01", "14:03:10", "4.5", "81"}}}});
    // "(and 1 more)" counts the events after the first.
    EXPECT_EQ(content.subject, QStringLiteral("ALARM reader Bench: link lost for 10 s at 14:05 (and 1 more)"));
    EXPECT_TRUE(content.body.startsWith(QStringLiteral("ALARM reader Bench: link lost for 10 s at 14:05\n\n"
                                                       "Station:   dock-3\n"
                                                       "Reader:    Bench\n"
                                                       "Event:     link lost\n"
                                                       "Limit:     10 s\n")))
        << qPrintable(content.body);
    // The UID appears as the event carries it, in lowercase.
    EXPECT_TRUE(content.body.contains(QStringLiteral("ALARM Cellar: no reading for 120 s at 14:05\n\n"
                                                     "Station:   dock-3\n"
                                                     "Tag:       Cellar\n"
                                                     "UID:       e004015000000007\n")))
        << qPrintable(content.body);
    EXPECT_TRUE(content.body.contains(QStringLiteral("Last readings:\n  2026-07-01 14:03:10  4.5 °C  81 %RH\n")))
        << "found by the UID in any case";
}

} // namespace
} // namespace plova
