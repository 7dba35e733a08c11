/*
 * Tracks, for each tag slot, when it was last heard and whether it has been reported silent. start
 * marks every slot as heard at the start moment, and heard refreshes one slot. newlySilent looks
 * at most once per interval and reports each slot once, until a reading clears its silent mark
 * again.
 */
#include "monitor/SilenceWatch.h"

namespace plova {

void SilenceWatch::start(int tagCount, qint64 now)
{
    m_entries.assign(std::size_t(tagCount), Entry{now, false});
    m_nextCheck = now + kCheckIntervalMs;
}

bool SilenceWatch::heard(int slot, qint64 now)
{
    // A slot outside the started range is ignored and reports false.
    if (slot < 0 || std::size_t(slot) >= m_entries.size())
        return false;
    Entry &entry = m_entries[std::size_t(slot)];
    entry.lastHeard = now;
    const bool wasSilent = entry.silent;
    entry.silent = false;
    return wasSilent;
}

std::vector<int> SilenceWatch::newlySilent(qint64 now, qint64 limitMs)
{
    std::vector<int> slots;
    // Between looks nothing is returned, so a slot can be reported up to an interval after its
    // limit passes.
    if (now < m_nextCheck)
        return slots;
    m_nextCheck = now + kCheckIntervalMs;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (!entry.silent && now - entry.lastHeard >= limitMs) {
            entry.silent = true;
            slots.push_back(int(i));
        }
    }
    return slots;
}

std::vector<int> SilenceWatch::silentSlots() const
{
    std::vector<int> slots;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].silent)
            slots.push_back(int(i));
    return slots;
}

} // namespace plova
