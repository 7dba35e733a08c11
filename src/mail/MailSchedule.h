#pragma once

#include "datalog/AlarmEvent.h"
#include "mail/MailSettings.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace plova {

// The alarms still open and what falls due for them: one escalation to
// EscalateTo once an alarm has gone unacknowledged for EscalateAfterMinutes,
// a reminder to To every RepeatMinutes while it stays so, and the daily
// all-clear at AllClearAt. An alarm is open from its raise (no reading, link
// lost) until it is acknowledged or clears. Times are milliseconds since 1970
// UTC; nothing here reads a clock.
class MailSchedule
{
public:
    enum class Reason { Escalation, Reminder };
    // An open alarm whose escalation or reminder is due.
    struct Due
    {
        Reason reason;
        AlarmEvent raised;
        qint64 openedMs;
    };

    // Opens, acknowledges or closes the alarm the event speaks of.
    void note(const AlarmEvent &event, qint64 nowMs);
    // The escalations and reminders due at nowMs, each once.
    QList<Due> takeDue(const MailSettings &settings, qint64 nowMs);
    // Whether the daily all-clear is due at now (once a day, from the day the
    // schedule first looks on: a program started after the hour sends it then).
    bool takeAllClear(const MailSettings &settings, const QDateTime &now);
    // When the next escalation, reminder or all-clear falls due.
    std::optional<qint64> nextMs(const MailSettings &settings, const QDateTime &now) const;

    int openCount() const { return int(m_open.size()); }

private:
    struct Open
    {
        AlarmEvent raised;
        qint64 openedMs = 0;
        bool escalated = false;
        int reminders = 0;
    };

    std::optional<qint64> escalationMs(const Open &alarm, const MailSettings &settings) const;
    std::optional<qint64> reminderMs(const Open &alarm, const MailSettings &settings) const;
    std::optional<qint64> allClearMs(const MailSettings &settings, const QDateTime &now) const;

    QList<Open> m_open;
    QDate m_allClearSent;
};

// Whether two events speak of the same alarm: one tag's limit, one tag's
// silence, or the link.
bool sameAlarm(const AlarmEvent &a, const AlarmEvent &b);

} // namespace plova
