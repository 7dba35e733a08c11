/*
 * Runs the reader steps through ReaderLink, sleeping on the pump and then running its pending
 * events between steps.
 */
#include "monitor/ReaderPolling.h"

namespace plova {

ReaderPolling::ReaderPolling(Pump &pump, LinkPorts ports)
    : m_pump(pump),
      m_link(pump, std::move(ports))
{
}

void ReaderPolling::sendStartCommands(const std::atomic<bool> &stopRequested)
{
    // A stop request ends the start commands early.
    for (int i = 0; i < kStartCommands && !stopRequested; ++i) {
        m_link.exchange(kStartCommand);
        m_pump.sleep(kStartCommandPause);
        m_pump.runPending();
    }
    m_pump.runPending();
}

void ReaderPolling::pause()
{
    m_pump.sleep(kPassPause);
    m_pump.runPending();
}

void ReaderPolling::end()
{
    m_pump.sleep(kEndPause);
    m_link.close();
}

} // namespace plova
