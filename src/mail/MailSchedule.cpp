#include "mail/MailSchedule.h"

namespace plova {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

// What alarm an event belongs to: a limit for raised, acknowledged and
// cleared; silence for no reading and reading again; the link.
enum class Topic { Limit, Silence, Link, None };

Topic topicOf(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::Raised:
    case AlarmKind::Acknowledged:
    case AlarmKind::Cleared:
        return Topic::Limit;
    case AlarmKind::NoReading:
    case AlarmKind::ReadingAgain:
        return Topic::Silence;
    case AlarmKind::LinkLost:
    case AlarmKind::LinkRestored:
        return Topic::Link;
    default:
        return Topic::None;
    }
}

bool opens(AlarmKind kind)
{
    return kind == AlarmKind::Raised || kind == AlarmKind::NoReading || kind == AlarmKind::LinkLost;
}

} // namespace

bool sameAlarm(const AlarmEvent &a, const AlarmEvent &b)
{
    const Topic topic = topicOf(a.kind);
    if (topic == Topic::None || topic != topicOf(b.kind))
        return false;
    if (topic == Topic::Link)
        return true;
    return a.uid.compare(b.uid, Qt::CaseInsensitive) == 0
           && (topic == Topic::Silence || (a.quantity == b.quantity && a.bound == b.bound));
}

void MailSchedule::note(const AlarmEvent &event, qint64 nowMs)
{
    if (topicOf(event.kind) == Topic::None)
        return;
    m_open.removeIf([&](const Open &alarm) { return sameAlarm(alarm.raised, event); });
    if (opens(event.kind))
        m_open.append({event, nowMs});
}

std::optional<qint64> MailSchedule::escalationMs(const Open &alarm, const MailSettings &settings) const
{
    if (alarm.escalated || settings.escalateAfterMinutes <= 0 || mailAddresses(settings.escalateTo).isEmpty())
        return std::nullopt;
    return alarm.openedMs + settings.escalateAfterMinutes * kMinuteMs;
}

std::optional<qint64> MailSchedule::reminderMs(const Open &alarm, const MailSettings &settings) const
{
    if (settings.repeatMinutes <= 0)
        return std::nullopt;
    return alarm.openedMs + (alarm.reminders + 1) * settings.repeatMinutes * kMinuteMs;
}

QList<MailSchedule::Due> MailSchedule::takeDue(const MailSettings &settings, qint64 nowMs)
{
    QList<Due> due;
    for (Open &alarm : m_open) {
        const std::optional<qint64> escalation = escalationMs(alarm, settings);
        if (escalation && *escalation <= nowMs) {
            alarm.escalated = true;
            due.append({Reason::Escalation, alarm.raised, alarm.openedMs});
        }
        std::optional<qint64> reminder = reminderMs(alarm, settings);
        if (reminder && *reminder <= nowMs) {
            // One reminder for the reminders missed while away, not a burst.
            while (reminder && *reminder <= nowMs) {
                ++alarm.reminders;
                reminder = reminderMs(alarm, settings);
            }
            due.append({Reason::Reminder, alarm.raised, alarm.openedMs});
        }
    }
    return due;
}

std::optional<qint64> MailSchedule::allClearMs(const MailSettings &settings, const QDateTime &now) const
{
    if (!settings.allClearAt.isValid())
        return std::nullopt;
    const QDate day = m_allClearSent == now.date() ? now.date().addDays(1) : now.date();
    // In now's time zone, whatever it is.
    QDateTime at = now;
    at.setDate(day);
    at.setTime(settings.allClearAt);
    return at.toMSecsSinceEpoch();
}

bool MailSchedule::takeAllClear(const MailSettings &settings, const QDateTime &now)
{
    const std::optional<qint64> at = allClearMs(settings, now);
    if (!at || *at > now.toMSecsSinceEpoch())
        return false;
    m_allClearSent = now.date();
    return true;
}

std::optional<qint64> MailSchedule::nextMs(const MailSettings &settings, const QDateTime &now) const
{
    std::optional<qint64> next = allClearMs(settings, now);
    const auto earlier = [&next](std::optional<qint64> at) {
        if (at && (!next || *at < *next))
            next = at;
    };
    for (const Open &alarm : m_open) {
        earlier(escalationMs(alarm, settings));
        earlier(reminderMs(alarm, settings));
    }
    return next;
}

} // namespace plova
