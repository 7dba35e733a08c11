/*
 * Composes the text of alarm mails: a one-line summary per event, bodies of labelled fields
 * followed by the tag's recent readings, escalation and reminder follow-ups, and the daily status
 * mail. Subjects and summary lines all come from alarmMailLine, and bodies grow by appending to
 * one QString through addField, which drops fields with an empty value. The optional value and
 * limit of an AlarmEvent are printed only when present.
 */
#include "mail/AlarmMail.h"

#include "datalog/ReadingRule.h"

namespace plova {

namespace {

QString unitOf(AlarmQuantity quantity)
{
    return quantity == AlarmQuantity::Humidity ? QStringLiteral(" %RH") : QStringLiteral(" °C");
}

// One decimal place: 21.46 gives "21.5 °C".
QString measured(double value, AlarmQuantity quantity) { return QString::number(value, 'f', 1) + unitOf(quantity); }

QString limitText(const AlarmEvent &event)
{
    // Six significant digits, so 8 prints as "8" and 8.25 as "8.25"; empty when there is no limit.
    return event.limit ? QString::number(*event.limit, 'g', 6) + unitOf(event.quantity) : QString();
}

QString clockTime(const AlarmEvent &event) { return event.time.toString(QStringLiteral("HH:mm")); }

QString whatCrossed(const AlarmEvent &event)
{
    // Without both a value and a limit only the quantity is named.
    if (!event.value || !event.limit)
        return alarmQuantityText(event.quantity);
    // For example "12.3 °C above 8 °C".
    return QStringLiteral("%1 %2 %3")
        .arg(measured(*event.value, event.quantity),
             event.bound == AlarmBound::Low ? QStringLiteral("below") : QStringLiteral("above"), limitText(event));
}

QString seconds(const AlarmEvent &event)
{
    // For no-reading and link-lost lines the limit counts seconds, printed without decimals: 300
    // gives " for 300 s".
    return event.limit ? QStringLiteral(" for %1 s").arg(*event.limit, 0, 'f', 0) : QString();
}

// A stored row's temperature, and its humidity when the tag has the sensor
// (a humidity of 0 marks a tag without one).
QString readingText(const RecentReading &reading)
{
    QString text = reading.temperature + QStringLiteral(" °C");
    bool isNumber = false;
    const double humidity = reading.humidity.toDouble(&isNumber);
    // A humidity text that does not parse as a number is left out as well.
    if (isNumber && countsAsHumidity(humidity))
        text += QStringLiteral("  ") + reading.humidity + QStringLiteral(" %RH");
    return text;
}

void addField(QString &body, const char *label, const QString &value)
{
    // The label is left-aligned in 10 characters, so "UID:" becomes "UID:      " before the value;
    // an empty value drops the whole line.
    if (!value.isEmpty())
        body += QStringLiteral("%1 %2\n").arg(QString::fromLatin1(label), -10).arg(value);
}

void addEvent(QString &body, const AlarmEvent &event, const QString &station,
              const QHash<QString, QList<RecentReading>> &recent)
{
    body += alarmMailLine(event) + QStringLiteral("\n\n");
    addField(body, "Station:", station);
    // An event with no UID is taken as the reader's, so its name is labelled "Reader:".
    addField(body, event.uid.isEmpty() ? "Reader:" : "Tag:", event.name);
    addField(body, "UID:", event.uid);
    addField(body, "Event:", alarmKindText(event.kind));
    // Without a quantity the limit is a number of seconds, as in the no-reading and link-lost
    // lines.
    if (event.quantity != AlarmQuantity::None) {
        if (event.value)
            addField(body, "Value:", measured(*event.value, event.quantity));
        if (event.limit)
            addField(body, "Limit:",
                     QStringLiteral("%1 (%2 %3)")
                         .arg(limitText(event), alarmBoundText(event.bound), alarmQuantityText(event.quantity)));
    } else if (event.limit) {
        addField(body, "Limit:", QStringLiteral("%1 s").arg(*event.limit, 0, 'f', 0));
    }
    addField(body, "Time:", isoTimeWithOffset(event.time));
    if (event.kind == AlarmKind::Acknowledged)
        addField(body, "By:", event.operatorName.isEmpty() ? QStringLiteral("(unknown)") : event.operatorName);
    // Only acknowledgements show the note; for other kinds the empty value makes addField drop the
    // line.
    addField(body, "Note:", event.kind == AlarmKind::Acknowledged ? event.detail : QString());
    // Readings are looked up by the upper-cased UID, so they appear only when the hash key is
    // upper case.
    const QList<RecentReading> readings = recent.value(event.uid.toUpper());
    if (!readings.isEmpty()) {
        body += QStringLiteral("Last readings:\n");
        for (const RecentReading &r : readings)
            body += QStringLiteral("  %1 %2  %3\n").arg(r.date, r.time, readingText(r));
    }
    body += QLatin1Char('\n');
}

MailContent followUp(const char *prefix, const QString &note, const QString &sentence, const AlarmEvent &raised,
                     const QString &station, const QHash<QString, QList<RecentReading>> &recent)
{
    MailContent content;
    // For example "ESCALATED " + the alarm line + ", not acknowledged for 30 min".
    content.subject = QString::fromLatin1(prefix) + alarmMailLine(raised) + QStringLiteral(", ") + note;
    content.body = sentence + QStringLiteral("\n\n");
    addEvent(content.body, raised, station, recent);
    return content;
}

} // namespace

bool isMailed(AlarmKind kind)
{
    // Kinds not listed here are never mailed.
    switch (kind) {
    case AlarmKind::Raised:
    case AlarmKind::NoReading:
    case AlarmKind::LinkLost:
    case AlarmKind::Acknowledged:
    case AlarmKind::Cleared:
    case AlarmKind::ReadingAgain:
    case AlarmKind::LinkRestored:
        return true;
    default:
        return false;
    }
}

bool opensAlarm(AlarmKind kind)
{
    // Of the mailed kinds, only these three open an alarm.
    return kind == AlarmKind::Raised || kind == AlarmKind::NoReading || kind == AlarmKind::LinkLost;
}

QString alarmMailLine(const AlarmEvent &event)
{
    // Each line ends with the event's hour and minute, e.g. " at 14:05".
    const QString at = QStringLiteral(" at ") + clockTime(event);
    switch (event.kind) {
    case AlarmKind::Raised:
        return QStringLiteral("ALARM %1: %2").arg(event.name, whatCrossed(event)) + at;
    case AlarmKind::NoReading:
        return QStringLiteral("ALARM %1: no reading%2").arg(event.name, seconds(event)) + at;
    case AlarmKind::LinkLost:
        return QStringLiteral("ALARM reader %1: link lost%2").arg(event.name, seconds(event)) + at;
    case AlarmKind::Cleared:
        return QStringLiteral("CLEARED %1: %2 back within %3")
                   .arg(event.name, alarmQuantityText(event.quantity), limitText(event))
               + at;
    case AlarmKind::ReadingAgain:
        return QStringLiteral("CLEARED %1: reading again").arg(event.name) + at;
    case AlarmKind::LinkRestored:
        return QStringLiteral("CLEARED reader %1: link restored").arg(event.name) + at;
    case AlarmKind::Acknowledged:
        return QStringLiteral("ACKNOWLEDGED %1: %2 %3 by %4")
                   .arg(event.name, alarmQuantityText(event.quantity), alarmBoundText(event.bound),
                        event.operatorName.isEmpty() ? QStringLiteral("(unknown)") : event.operatorName)
               + at;
    // Any kind without its own sentence falls back to its kind text and the name.
    default:
        return QStringLiteral("%1 %2").arg(alarmKindText(event.kind), event.name) + at;
    }
}

MailContent alarmMailContent(const QList<AlarmEvent> &events, const QString &station,
                             const QHash<QString, QList<RecentReading>> &recent)
{
    MailContent content;
    // No events give an empty subject and body.
    if (events.isEmpty())
        return content;
    content.subject = alarmMailLine(events.first());
    // The subject names only the first event: three events give its line plus " (and 2 more)".
    if (events.size() > 1)
        content.subject += QStringLiteral(" (and %1 more)").arg(events.size() - 1);
    for (const AlarmEvent &event : events)
        addEvent(content.body, event, station, recent);
    return content;
}

MailContent escalationMailContent(const AlarmEvent &raised, int minutesOpen, const QString &station,
                                  const QHash<QString, QList<RecentReading>> &recent)
{
    return followUp("ESCALATED ", QStringLiteral("not acknowledged for %1 min").arg(minutesOpen),
                    QStringLiteral("This alarm has not been acknowledged for %1 min.").arg(minutesOpen), raised,
                    station, recent);
}

MailContent reminderMailContent(const AlarmEvent &raised, int minutesOpen, const QString &station,
                                const QHash<QString, QList<RecentReading>> &recent)
{
    return followUp("REMINDER ", QStringLiteral("still open after %1 min").arg(minutesOpen),
                    QStringLiteral("This alarm is still open after %1 min.").arg(minutesOpen), raised, station, recent);
}

MailContent dailyMailContent(const QDate &day, const QString &station, const QList<TagLatest> &tags,
                             const QList<AlarmEvent> &alarmsOfTheDay, int openAlarms)
{
    MailContent content;
    const QString date = day.toString(Qt::ISODate);
    // The open count chooses the subject: 2 gives "ALARMS OPEN (2): station on date", 0 gives "All
    // clear: station on date".
    content.subject = openAlarms > 0 ? QStringLiteral("ALARMS OPEN (%1): %2 on %3").arg(openAlarms).arg(station, date)
                                     : QStringLiteral("All clear: %1 on %2").arg(station, date);
    QString &body = content.body;
    body = QStringLiteral("Station %1, %2: ").arg(station, date);
    // The count is worded as none, one alarm, or the number with the plural.
    if (openAlarms == 0)
        body += QStringLiteral("no alarm open.\n\n");
    else
        body += (openAlarms == 1 ? QStringLiteral("1 alarm open.\n\n")
                                 : QStringLiteral("%1 alarms open.\n\n").arg(openAlarms));
    body += QStringLiteral("Tags and their last readings:\n");
    for (const TagLatest &tag : tags)
        body += QStringLiteral("  %1 (%2)  %3 %4  %5\n")
                    .arg(tag.name, tag.uid, tag.reading.date, tag.reading.time, readingText(tag.reading));
    // An empty tag list or alarm list still gets a placeholder line, so each section always has
    // content.
    if (tags.isEmpty())
        body += QStringLiteral("  (none logged)\n");
    body += QStringLiteral("\nAlarms of the day:\n");
    for (const AlarmEvent &event : alarmsOfTheDay)
        body += QStringLiteral("  ") + alarmMailLine(event) + QLatin1Char('\n');
    if (alarmsOfTheDay.isEmpty())
        body += QStringLiteral("  (none)\n");
    return content;
}

} // namespace plova
