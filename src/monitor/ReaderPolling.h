#pragma once

#include "link/LinkPorts.h"
#include "link/Pump.h"
#include "link/ReaderLink.h"
#include "protocol/TagReport.h"
#include "settings/ActiveReader.h"

#include <atomic>

namespace plova {

// The steps both reading loops take with the reader on their reading side:
// opening the link, the start commands, a pass's pause and poll, the end.
class ReaderPolling
{
public:
    static constexpr int kStartCommands = 5;
    static constexpr int kStartCommandPause = 10;
    static constexpr int kPassPause = 1;
    static constexpr int kEndPause = 50;
    // Between a click on "Stop Read" and its tone, on the owner's side.
    static constexpr int kStopPause = 100;

    ReaderPolling(Pump &pump, LinkPorts ports);

    bool open(const ActiveReader &reader) { return m_link.open(reader); }
    // The start commands, unless a stop comes first.
    void sendStartCommands(const std::atomic<bool> &stopRequested);
    // The pause before each poll, while events run.
    void pause();
    // One poll; true when a checked reply came, which reply() then holds.
    bool poll() { return m_link.exchange(kPollCommand); }
    const ReplyAssembler &reply() const { return m_link.reply(); }
    // The end's pause, then the link closes.
    void end();
    // Closes the link at once.
    void close() { m_link.close(); }

private:
    Pump &m_pump;
    ReaderLink m_link;
};

} // namespace plova
