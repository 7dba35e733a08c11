/*
 * Turns an alarm event into a notification title and text, and sends it as a Notify call on a
 * session-bus connection owned by one notifier. Each notifier opens its connection under a unique
 * name when it is built and drops it when it is destroyed. notify and hasBus look the connection
 * up by that name, so a notifier built without a bus address does nothing.
 */
#include "alarm/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <atomic>

namespace plova {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Name and uid both known give "Pump [04A1]", only a uid gives the uid, and neither gives
// "reader".
QString who(const AlarmEvent &event)
{
    if (event.uid.isEmpty())
        return event.name.isEmpty() ? QStringLiteral("reader") : event.name;
    return event.name.isEmpty() ? event.uid : event.name + QStringLiteral(" [") + event.uid + QLatin1Char(']');
}

// A missing value or limit shows as "-" instead of a number.
QString number(const std::optional<double> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }

} // namespace

QString notificationSummary(const AlarmEvent &event)
{
    switch (event.kind) {
    case AlarmKind::Raised:
        return QStringLiteral("Alarm: ") + who(event);
    case AlarmKind::NoReading:
        return QStringLiteral("No reading: ") + who(event);
    case AlarmKind::LinkLost:
        return QStringLiteral("Link lost: ") + who(event);
    default:
        return alarmKindText(event.kind) + QStringLiteral(": ") + who(event);
    }
}

QString notificationBody(const AlarmEvent &event)
{
    // The time is formatted once and every kind's text uses it; other kinds get only this.
    const QString at = event.time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    switch (event.kind) {
    case AlarmKind::Raised:
        return QStringLiteral("%1 %2 beyond the %3 limit %4 at %5")
            .arg(alarmQuantityText(event.quantity), number(event.value), alarmBoundText(event.bound),
                 number(event.limit), at);
    case AlarmKind::NoReading:
        return QStringLiteral("Not heard for %1 s at %2").arg(number(event.limit), at);
    case AlarmKind::LinkLost:
        return QStringLiteral("No answer from the reader for %1 s at %2").arg(number(event.limit), at);
    default:
        return at;
    }
}

DesktopNotifier::DesktopNotifier()
{
    // The counter is atomic, so notifiers built on any thread get distinct names. Qt shares
    // connections by name, so a shared name would let one notifier's destructor close another's
    // bus.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("plova-notify-%1").arg(++counter);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // Without an address there is no session to notify; no bus is started.
    if (!address.isEmpty())
        QDBusConnection::connectToBus(address, m_connectionName);
}

DesktopNotifier::~DesktopNotifier() { QDBusConnection::disconnectFromBus(m_connectionName); }

bool DesktopNotifier::hasBus() const { return QDBusConnection(m_connectionName).isConnected(); }

void DesktopNotifier::notify(const AlarmEvent &event)
{
    QDBusConnection bus(m_connectionName);
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Notify's arguments in order are the application name, 0 to replace no earlier notification,
    // the icon, the summary, the body, no actions, no hints, and -1 for the server's default
    // timeout.
    call << QStringLiteral("Plova Temperature") << 0u << QStringLiteral("plova-temperature")
         << notificationSummary(event) << notificationBody(event) << QStringList() << QVariantMap() << -1;
    // Nobody waits for the answer; an error for a missing service is dropped.
    bus.send(call);
}

} // namespace plova
