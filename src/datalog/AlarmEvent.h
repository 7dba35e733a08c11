#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace plova {

// What happened to a tag's limits, its silence or the reader link.
enum class AlarmKind {
    Raised,
    Acknowledged,
    Cleared,
    NoReading,
    ReadingAgain,
    LinkLost,
    LinkRestored,
    CommandFailed,
    // The limits alarms are judged against, at a loop's start.
    LimitsInForce,
    // The operator changed a tag's own limits.
    LimitsChanged,
    // An alarm e-mail the server took, one that failed and waits for a
    // retry, one given up; the detail names the recipients or the reason.
    MailSent,
    MailFailed,
    MailGivenUp,
};
enum class AlarmQuantity { None, Temperature, Humidity };
enum class AlarmBound { None, Low, High };

// One row of the AlarmEvent table.
struct AlarmEvent
{
    qint64 number = 0; // given by the table
    QDateTime time;
    QString uid;
    QString name;
    AlarmKind kind = AlarmKind::Raised;
    AlarmQuantity quantity = AlarmQuantity::None;
    AlarmBound bound = AlarmBound::None;
    std::optional<double> value;
    std::optional<double> limit;
    QString operatorName;
    // Why an alarm command failed, the limits of a limits event, an alarm
    // e-mail's recipients or why it failed, or
    // kMainWindowDetail for an acknowledgement given in the main window;
    // empty otherwise.
    QString detail;
    // Why the operator acknowledged the alarm, when asked; empty otherwise.
    QString comment;
    // The station that logged it, in the central database; empty in this
    // station's own journal.
    QString station;
};

// The detail of an acknowledgement given with the main window's confirm
// button rather than in the tag's own window.
inline constexpr const char *kMainWindowDetail = "main window";

// The texts stored in the table and shown in the alarm log.
QString alarmKindText(AlarmKind kind);
QString alarmQuantityText(AlarmQuantity quantity);
QString alarmBoundText(AlarmBound bound);
std::optional<AlarmKind> alarmKindFromText(const QString &text);
std::optional<AlarmQuantity> alarmQuantityFromText(const QString &text);
std::optional<AlarmBound> alarmBoundFromText(const QString &text);

// ISO 8601 with the offset from UTC, "2024-03-01T10:00:00+01:00".
QString isoTimeWithOffset(const QDateTime &time);

} // namespace plova
