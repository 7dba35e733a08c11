#pragma once

#include "link/LinkPorts.h"
#include "monitor/LoopHost.h"
#include "monitor/TagDiscovery.h"
#include "settings/ActiveReader.h"

namespace plova {

// The tag window as its discovery loop drives it.
class DiscoveryView
{
public:
    virtual ~DiscoveryView() = default;
    // The reader's link could not be opened.
    virtual void linkFailed() = 0;
    virtual void beep(int frequencyHz, int durationMs) = 0;
    // "Stop Read", the busy lamp and Exit disabled while running.
    virtual void showRunning(bool running) = 0;
    // A report of a tag in range, whatever the window's filters say.
    virtual void heard(const HeardTag &tag) = 0;
    // The run has ended entirely.
    virtual void ended() = 0;
};

// The tag window's "Read TAG": polls the reader and hands every tag report
// to the window. Its reading side runs where its host puts it, as the
// monitoring loop's does.
class DiscoveryLoop
{
public:
    static constexpr int kBeepHz = 1000;
    static constexpr int kStartStopBeepMs = 300;
    static constexpr int kReportBeepMs = 5;

    DiscoveryLoop(DiscoveryView &view, LoopHost &host, LinkPorts ports = qtLinkPorts());
    ~DiscoveryLoop();
    DiscoveryLoop(const DiscoveryLoop &) = delete;
    DiscoveryLoop &operator=(const DiscoveryLoop &) = delete;

    // Starts a run with the reader, or asks the running one to stop.
    void startOrStop(const ActiveReader &reader);
    bool isRunning() const { return m_life.isRunning(); }
    // From a start until the run has ended entirely, its stop included.
    bool isActive() const { return m_life.isActive(); }

private:
    void read(Pump &pump, const ActiveReader &reader);
    void readingEnded();

    DiscoveryView &m_view;
    LoopHost &m_host;
    LinkPorts m_ports;
    RunLife m_life;
};

} // namespace plova
