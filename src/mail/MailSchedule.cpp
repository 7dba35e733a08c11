/*
 * Tracks the open alarms in memory and works out which follow-up mails are due. note() opens or
 * closes alarms from events, and takeDue() hands out escalations and reminders while advancing
 * each alarm's counters. takeAllClear() fires once per day, and nextMs() tells the caller when to
 * wake. carryOver() restores alarms saved at the last stop and holds them for a grace period.
 * m_revision grows on every change to the alarms or their follow-ups, so a caller can tell when
 * there is something new to save.
 */
#include "mail/MailSchedule.h"

#include <algorithm>

namespace plova {

namespace {

// Converts the minute settings to milliseconds.
constexpr qint64 kMinuteMs = 60 * 1000;

// What alarm an event belongs to: a limit for raised, acknowledged and
// cleared; silence for no reading and reading again; the link.
enum class Topic { Limit, Silence, Link, None };

// Kinds not listed map to None, which note() and sameAlarm() ignore.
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

// The kinds that start an alarm; the others within a topic close it.
bool opens(AlarmKind kind)
{
    return kind == AlarmKind::Raised || kind == AlarmKind::NoReading || kind == AlarmKind::LinkLost;
}

} // namespace

// There is one link alarm for the whole station. Silence is matched per tag, by UID compared
// without case. Limit alarms also need equal quantity and bound, so one tag's high and low alarms
// stay apart.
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

QString alarmKey(const AlarmEvent &event)
{
    // The UID is upper-cased so the key agrees with sameAlarm()'s case-insensitive match. A None
    // topic gives an empty string.
    switch (topicOf(event.kind)) {
    case Topic::Limit:
        return QStringLiteral("limit %1 %2 %3")
            .arg(event.uid.toUpper(), alarmQuantityText(event.quantity), alarmBoundText(event.bound));
    case Topic::Silence:
        return QStringLiteral("silence ") + event.uid.toUpper();
    case Topic::Link:
        return QStringLiteral("link");
    case Topic::None:
        break;
    }
    return QString();
}

QList<MailSchedule::Open>::iterator MailSchedule::openOf(const AlarmEvent &event)
{
    return std::find_if(m_open.begin(), m_open.end(),
                        [&](const Open &alarm) { return sameAlarm(alarm.raised, event); });
}

void MailSchedule::note(const AlarmEvent &event, qint64 nowMs)
{
    if (topicOf(event.kind) == Topic::None)
        return;
    // An alarm is open at most once: each raise replaces the one before.
    const auto same = openOf(event);
    const bool wasOpen = same != m_open.end();
    // A carried-over alarm that is raised again keeps its openedMs, escalated flag and reminder
    // count; only the wait is cleared.
    if (wasOpen && same->carriedUntilMs && opens(event.kind)) {
        same->carriedUntilMs.reset();
        ++m_revision;
        return;
    }
    // An acknowledgement or clear closes the alarm. A new raise replaces it with a fresh openedMs
    // and zeroed follow-ups.
    if (wasOpen)
        m_open.erase(same);
    if (opens(event.kind)) {
        Open alarm;
        alarm.raised = event;
        alarm.openedMs = nowMs;
        m_open.append(alarm);
    }
    // A closing event for an alarm that is not open changes nothing and leaves m_revision as it
    // was.
    if (wasOpen || opens(event.kind))
        ++m_revision;
}

QList<MailSchedule::OpenAlarm> MailSchedule::openAlarms() const
{
    // Slicing to OpenAlarm drops carriedUntilMs.
    return QList<OpenAlarm>(m_open.cbegin(), m_open.cend());
}

void MailSchedule::carryOver(const QList<OpenAlarm> &alarms, qint64 nowMs)
{
    for (const OpenAlarm &alarm : alarms) {
        const auto same = openOf(alarm.raised);
        if (same != m_open.end()) {
            // Raised again before this was read: it goes on as it was.
            static_cast<OpenAlarm &>(*same) = alarm;
        } else {
            Open open;
            static_cast<OpenAlarm &>(open) = alarm;
            // For example, nowMs 0 means the alarm is dropped by the first takeDue() at or after
            // 3600000 unless it is raised again.
            open.carriedUntilMs = nowMs + kCarriedOverMs;
            m_open.append(open);
        }
        ++m_revision;
    }
}

int MailSchedule::openCount() const
{
    // Alarms still waiting after a carry-over are not counted.
    return int(std::count_if(m_open.cbegin(), m_open.cend(), [](const Open &alarm) { return !alarm.carriedUntilMs; }));
}

std::optional<qint64> MailSchedule::escalationMs(const Open &alarm, const MailSettings &settings) const
{
    // No escalation if the alarm was already escalated, the setting is 0 or below, or there is no
    // address to send to.
    if (alarm.escalated || settings.escalateAfterMinutes <= 0 || mailAddresses(settings.escalateTo).isEmpty())
        return std::nullopt;
    return alarm.openedMs + settings.escalateAfterMinutes * kMinuteMs;
}

std::optional<qint64> MailSchedule::reminderMs(const Open &alarm, const MailSettings &settings) const
{
    if (settings.repeatMinutes <= 0)
        return std::nullopt;
    // For example, an alarm opened at 0 with repeatMinutes 15 gets its first reminder at 900000
    // ms, and after one reminder the next comes at 1800000 ms.
    return alarm.openedMs + (alarm.reminders + 1) * settings.repeatMinutes * kMinuteMs;
}

QList<MailSchedule::Due> MailSchedule::takeDue(const MailSettings &settings, qint64 nowMs)
{
    // Carried-over alarms whose wait has ended are dropped here.
    if (m_open.removeIf([nowMs](const Open &alarm) { return alarm.carriedUntilMs && *alarm.carriedUntilMs <= nowMs; })
        > 0)
        ++m_revision;
    QList<Due> due;
    for (Open &alarm : m_open) {
        if (alarm.carriedUntilMs)
            continue;
        const std::optional<qint64> escalation = escalationMs(alarm, settings);
        if (escalation && *escalation <= nowMs) {
            alarm.escalated = true;
            due.append({Reason::Escalation, alarm.raised, alarm.openedMs, 0});
        }
        std::optional<qint64> reminder = reminderMs(alarm, settings);
        if (reminder && *reminder <= nowMs) {
            // One reminder for the reminders missed while away, not a burst.
            while (reminder && *reminder <= nowMs) {
                ++alarm.reminders;
                reminder = reminderMs(alarm, settings);
            }
            due.append({Reason::Reminder, alarm.raised, alarm.openedMs, alarm.reminders});
        }
    }
    // Escalated flags or reminder counts changed, so the open alarms need saving.
    if (!due.isEmpty())
        ++m_revision;
    return due;
}

std::optional<qint64> MailSchedule::allClearMs(const MailSettings &settings, const QDateTime &now) const
{
    if (!settings.allClearAt.isValid())
        return std::nullopt;
    // Once sent today, the next all-clear is tomorrow. If not yet sent today, today's time counts
    // even when it has passed, so the all-clear is due at once.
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
    // Recording the date makes allClearMs() point at tomorrow.
    m_allClearSent = now.date();
    return true;
}

std::optional<qint64> MailSchedule::nextMs(const MailSettings &settings, const QDateTime &now) const
{
    // The result is the earliest of the all-clear and every followed-up alarm's escalation and
    // reminder, and it may already be past.
    std::optional<qint64> next = allClearMs(settings, now);
    const auto earlier = [&next](std::optional<qint64> at) {
        if (at && (!next || *at < *next))
            next = at;
    };
    for (const Open &alarm : m_open) {
        if (alarm.carriedUntilMs)
            continue;
        earlier(escalationMs(alarm, settings));
        earlier(reminderMs(alarm, settings));
    }
    return next;
}

} // namespace plova
