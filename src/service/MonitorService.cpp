#include "service/MonitorService.h"

#include "monitor/AppliedLimits.h"
#include "settings/TagLimitStore.h"

#include <QSysInfo>

namespace plova {

MonitorService::MonitorService(const AppPaths &paths, const ServicePlan &plan, EventSink events, LinkPorts ports,
                               Pump *pump)
    : m_context{paths, plan.reader, plan.monitor, plan.alarm, plan.central, nullptr, QStringLiteral("plova-monitor")},
      m_events(std::move(events)),
      m_view(plan.tags, m_events),
      m_mail(paths.dataLogFile, loadMailSettings(IniFile(paths.settingsFile)), QSysInfo::machineHostName()),
      m_loop(m_context, m_view, pump ? *pump : m_qtPump, std::move(ports)),
      m_forwarder(paths.dataFolder, paths.dataLogFile, plan.central, [this](const ForwarderState &state) {
          // From the forwarder's thread to the loop's, whose waits deliver it.
          QMetaObject::invokeMethod(
              this, [this, state] { noteForwarderState(state); }, Qt::QueuedConnection);
      })
{
    m_loop.relayAlarms(&m_mail);
    // A stop asked for before the loop ran takes effect once it runs, as a
    // second click would during its start commands.
    m_view.setOnRunning([this] {
        if (!m_stopReason.isEmpty())
            stopRunningLoop();
    });
}

ExitStatus MonitorService::run()
{
    const ActiveReader &reader = m_context.reader;
    // Whether readings at and below 0 count decides which alarms can come.
    m_events(QStringLiteral("start: reader %1 %2 (%3), %4 tags, data log %5%6")
                 .arg(reader.key, reader.name, linkText(reader))
                 .arg(m_view.tagRowCount())
                 .arg(m_context.paths.dataLogFile,
                      m_context.monitor.subZero ? QStringLiteral(", sub-zero temperatures on") : QString()));
    tellTagLimits();
    if (m_context.central.isOn())
        m_forwarder.start();
    m_mail.start();
    m_loop.startOrStop();
    m_forwarder.stop();
    m_mail.stop();
    const bool portFailed = !m_view.hasRun() && m_stopReason.isEmpty();
    m_events(QStringLiteral("stop: %1, %2 readings logged")
                 .arg(portFailed ? QStringLiteral("the reader's port cannot be opened") : m_stopReason)
                 .arg(m_view.readings()));
    return portFailed ? ExitStatus::PortUnavailable : ExitStatus::Stopped;
}

// Which limits each tag's alarms are judged against, as the loop will load them.
void MonitorService::tellTagLimits()
{
    const QHash<QString, TagLimits> own = TagLimitStore(IniFile(m_context.paths.settingsFile)).loadAll();
    const QString defaults = limitsSummary(limitsInForce(m_context.monitor, std::nullopt));
    for (const TagEntry &tag : m_view.tags()) {
        const auto limits = own.constFind(tag.uid.toUpper());
        m_events(QStringLiteral("tag: %1 %2, %3")
                     .arg(tag.name, tag.uid,
                          limits == own.cend() ? QStringLiteral("no limits of its own: ") + defaults
                                               : QStringLiteral("own limits: ") + limitsSummary(*limits)));
    }
}

void MonitorService::stop(const QString &reason)
{
    if (!m_stopReason.isEmpty())
        return;
    m_stopReason = reason;
    m_view.setStopping();
    stopRunningLoop();
}

void MonitorService::noteForwarderState(const ForwarderState &state)
{
    // A line when the state changes, not for every count.
    if (!isNewsAfter(m_forwarderState, state))
        return;
    m_forwarderState = state;
    m_events(QStringLiteral("central: ") + forwarderStateText(state));
}

void MonitorService::stopRunningLoop()
{
    if (m_loop.isRunning())
        m_loop.startOrStop();
}

} // namespace plova
