/*
 * Runs tag discovery. startOrStop begins a run through RunLife and asks the host to run read on
 * its reading side. There, ReaderPolling opens the link, sends the start commands and polls until
 * a stop is requested. Each tag report and the run's end are posted back to the host, so the view
 * is only touched from there, and RunLife orders the end after a stop's beep.
 */
#include "monitor/DiscoveryLoop.h"

#include "monitor/ReaderPolling.h"

namespace plova {

DiscoveryLoop::DiscoveryLoop(DiscoveryView &view, LoopHost &host, LinkPorts ports)
    : m_view(view),
      m_host(host),
      m_ports(std::move(ports))
{
}

DiscoveryLoop::~DiscoveryLoop()
{
    m_life.abandon();
    // Waits for the reading side, which uses m_ports, m_life and m_host, before those members are
    // destroyed.
    m_host.waitForSide();
}

void DiscoveryLoop::startOrStop(const ActiveReader &reader)
{
    if (m_life.isRunning()) {
        // A press while running asks for a stop, with the stop beep handed over as a callback.
        m_life.stop(m_host, ReaderPolling::kStopPause, [this] { m_view.beep(kBeepHz, kStartStopBeepMs); });
        return;
    }
    // Active but no longer running means a stop is pending, so presses are ignored until the run
    // has ended.
    if (m_life.isActive())
        return;
    m_life.begin();
    // The reader is captured by value because the reading side outlives this call.
    m_host.start([this, reader](Pump &pump) { read(pump, reader); });
}

void DiscoveryLoop::read(Pump &pump, const ActiveReader &reader)
{
    ReaderPolling polling(pump, m_ports);
    if (!polling.open(reader)) {
        // A failed open ends the run with linkFailed, then ended, without the running state ever
        // being shown.
        m_host.post([this] {
            m_life.sideEnded([this] {
                m_view.linkFailed();
                m_view.ended();
            });
        });
        return;
    }
    m_host.post([this] {
        m_view.beep(kBeepHz, kStartStopBeepMs);
        m_view.showRunning(true);
    });
    polling.sendStartCommands(m_life.stopRequested());
    while (!m_life.stopRequested()) {
        polling.pause();
        // A failed poll, or a reply that hearTag cannot read, just moves on to the next pause.
        if (!polling.poll())
            continue;
        std::optional<HeardTag> tag = hearTag(polling.reply().text());
        if (!tag)
            continue;
        // The heard tag is moved into the posted callback, so the view receives it on the host's
        // side.
        m_host.post([this, tag = std::move(*tag)] {
            m_view.beep(kBeepHz, kReportBeepMs);
            m_view.heard(tag);
        });
    }
    polling.end();
    // The end is posted only after polling.end has returned.
    m_host.post([this] { readingEnded(); });
}

void DiscoveryLoop::readingEnded()
{
    // After a stop, its beep comes first.
    m_life.sideEnded([this] {
        m_view.showRunning(false);
        m_view.ended();
    });
}

} // namespace plova
