#pragma once

#include "datalog/AlarmEvent.h"

#include <QHash>
#include <QList>
#include <QString>

namespace plova {

// One of a tag's last rows in the data log, as its texts are stored.
struct RecentReading
{
    QString date;
    QString time;
    QString temperature;
    QString humidity;
};

// A tag's name and UID with its last row, for the daily all-clear.
struct TagLatest
{
    QString uid;
    QString name;
    RecentReading reading;
};

// A message's subject and plain text, before it is put on the wire.
struct MailContent
{
    QString subject;
    QString body;
};

// Whether an event is mailed: an alarm coming (raised, no reading, link
// lost) or going (cleared, reading again, link restored, acknowledged).
bool isMailed(AlarmKind kind);
// Whether an event starts an alarm that stays open until acknowledged.
bool opensAlarm(AlarmKind kind);

// The one line that says what happened, as the subject of its message:
// "ALARM Freezer 1: -8.0 °C above -10 °C at 03:12".
QString alarmMailLine(const AlarmEvent &event);

// One message for events that came within a minute of each other: the first
// one's line as its subject (with how many more there are), and for each
// event its station, tag, UID, value, limit, time, who acknowledged it and the
// tag's last readings when recent has them (by upper-case UID).
MailContent alarmMailContent(const QList<AlarmEvent> &events, const QString &station,
                             const QHash<QString, QList<RecentReading>> &recent);

// An alarm still open minutesOpen after it came: "ESCALATED ..." for those
// told when nobody acknowledges it, "REMINDER ..." for the usual recipients.
MailContent escalationMailContent(const AlarmEvent &raised, int minutesOpen, const QString &station,
                                  const QHash<QString, QList<RecentReading>> &recent);
MailContent reminderMailContent(const AlarmEvent &raised, int minutesOpen, const QString &station,
                                const QHash<QString, QList<RecentReading>> &recent);

// The daily all-clear: every tag with its last reading and the alarms of the
// day; "ALARMS OPEN" in its subject while openAlarms is not 0.
MailContent dailyMailContent(const QDate &day, const QString &station, const QList<TagLatest> &tags,
                             const QList<AlarmEvent> &alarmsOfTheDay, int openAlarms);

} // namespace plova
