#pragma once

#include "datalog/AlarmEvent.h"

#include <QString>

namespace plova {

// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Sent without waiting for an answer; silently nothing when there is no
// session bus or nobody serves notifications on it.
class DesktopNotifier
{
public:
    // The bus named by DBUS_SESSION_BUS_ADDRESS at construction.
    DesktopNotifier();
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier &) = delete;
    DesktopNotifier &operator=(const DesktopNotifier &) = delete;

    bool hasBus() const;
    void notify(const AlarmEvent &event);

private:
    QString m_connectionName;
};

// The notification's title and text for an event.
QString notificationSummary(const AlarmEvent &event);
QString notificationBody(const AlarmEvent &event);

} // namespace plova
