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

} // namespace plova
