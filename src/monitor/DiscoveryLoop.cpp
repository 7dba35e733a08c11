#include "DiscoveryLoop.h"

#include "ReaderPolling.h"

namespace plova {

DiscoveryLoop::DiscoveryLoop(DiscoveryView &view, LoopHost &host, LinkPorts ports)
    : m_view(view),
      m_host(host),
      m_ports(std::move(ports))
{
}

DiscoveryLoop::~DiscoveryLoop()
{
    m_stopRequested = true;
    m_host.waitForSide();
}

void DiscoveryLoop::startOrStop(const ActiveReader &reader)
{
    if (m_running) {
        m_running = false;
        m_stopRequested = true;
        m_stopping = true;
        m_host.pause(ReaderPolling::kStopPause, [this] {
            m_stopping = false;
            m_view.beep(kBeepHz, kStartStopBeepMs);
            if (m_endedWhileStopping)
                finish();
        });
        return;
    }
    if (m_active)
        return;
    m_active = true;
    m_running = true;
    m_stopRequested = false;
    m_endedWhileStopping = false;
    m_host.start([this, reader](Pump &pump) { read(pump, reader); });
}

void DiscoveryLoop::read(Pump &pump, const ActiveReader &reader)
{
    ReaderPolling polling(pump, m_ports);
    if (!polling.open(reader)) {
        m_host.post([this] {
            m_running = m_active = false;
            m_view.linkFailed();
            m_view.ended();
        });
        return;
    }
    m_host.post([this] {
        m_view.beep(kBeepHz, kStartStopBeepMs);
        m_view.showRunning(true);
    });
    polling.sendStartCommands(m_stopRequested);
    while (!m_stopRequested) {
        polling.pause();
        if (!polling.poll())
            continue;
        std::optional<HeardTag> tag = hearTag(polling.reply().text(), polling.reply().length());
        if (!tag)
            continue;
        m_host.post([this, tag = std::move(*tag)] {
            m_view.beep(kBeepHz, kReportBeepMs);
            m_view.heard(tag);
        });
    }
    polling.end();
    m_host.post([this] { readingEnded(); });
}

void DiscoveryLoop::readingEnded()
{
    m_running = false;
    if (m_stopping) {
        // The stop's beep comes first, then the end.
        m_endedWhileStopping = true;
        return;
    }
    finish();
}

void DiscoveryLoop::finish()
{
    m_active = false;
    m_view.showRunning(false);
    m_view.ended();
}

} // namespace plova
