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
    // How long after a start an alarm open when the program stopped waits
    // for the loop to raise it again.
    static constexpr qint64 kCarriedOverMs = 60 * 60 * 1000;

    enum class Reason { Escalation, Reminder };
    // An open alarm whose escalation or reminder is due; a reminder's number
    // counts from 1 for each alarm.
    struct Due
    {
        Reason reason;
        AlarmEvent raised;
        qint64 openedMs;
        int number;
    };
    // An open alarm and how far it has been followed up.
    struct OpenAlarm
    {
        AlarmEvent raised;
        qint64 openedMs = 0;
        bool escalated = false;
        int reminders = 0;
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

    // The alarms open, held over ones too, to keep across a restart.
    QList<OpenAlarm> openAlarms() const;
    // The alarms open when the program last stopped. The loop raises again
    // what still holds: such an alarm goes on as it was, from when it first
    // opened, so nothing is escalated twice or late. One not raised again
    // within kCarriedOverMs went while the program was away and is dropped;
    // until then it is neither followed up nor counted.
    void carryOver(const QList<OpenAlarm> &alarms, qint64 nowMs);
    // Changes whenever the open alarms or their follow-ups change.
    quint64 revision() const { return m_revision; }

    int openCount() const;

private:
    struct Open : OpenAlarm
    {
        // Set while a carried over alarm waits to be raised again.
        std::optional<qint64> carriedUntilMs;
    };

    // The open alarm the event speaks of, or end().
    QList<Open>::iterator openOf(const AlarmEvent &event);
    std::optional<qint64> escalationMs(const Open &alarm, const MailSettings &settings) const;
    std::optional<qint64> reminderMs(const Open &alarm, const MailSettings &settings) const;
    std::optional<qint64> allClearMs(const MailSettings &settings, const QDateTime &now) const;

    QList<Open> m_open;
    QDate m_allClearSent;
    quint64 m_revision = 0;
};

// Whether two events speak of the same alarm: one tag's limit, one tag's
// silence, or the link.
bool sameAlarm(const AlarmEvent &a, const AlarmEvent &b);
// A text naming the alarm an event speaks of, equal for events of the same
// alarm: "limit E00401... temperature high".
QString alarmKey(const AlarmEvent &event);

} // namespace plova
