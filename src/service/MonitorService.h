#pragma once

#include "central/CentralForwarder.h"
#include "link/QtPump.h"
#include "mail/MailOutbox.h"
#include "mail/MailSettings.h"
#include "monitor/MonitorLoop.h"
#include "service/ExitStatus.h"
#include "service/ServicePlan.h"
#include "service/ServiceView.h"
#include "settings/AppContext.h"

#include <QObject>

namespace plova {

// One reader polled by the monitoring loop without windows, from start until
// a stop request; the loop logs the reading in flight before it ends.
class MonitorService : public QObject
{
    Q_OBJECT
public:
    MonitorService(const AppPaths &paths, const ServicePlan &plan, EventSink events, LinkPorts ports = qtLinkPorts(),
                   Pump *pump = nullptr);

    // Runs until stop() (or until the reader's port cannot be opened).
    ExitStatus run();
    // Safe at any time, also before the loop runs and inside its waits.
    void stop(const QString &reason);

    const ServiceView &view() const { return m_view; }

private:
    void stopRunningLoop();
    void tellTagLimits();
    void noteForwarderState(const ForwarderState &state);

    AppContext m_context;
    EventSink m_events;
    ServiceView m_view;
    QtPump m_qtPump;
    // Before the loop, which relays its alarm events to it.
    MailOutbox m_mail;
    MonitorLoop m_loop;
    CentralForwarder m_forwarder;
    ForwarderState m_forwarderState; // as last told
    QString m_stopReason;
};

} // namespace plova
