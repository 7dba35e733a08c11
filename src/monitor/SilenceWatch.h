#pragma once

#include <QtGlobal>
#include <vector>

namespace plova {

// Which selected tags of a loop have not been heard for a set time: each
// slot's last reading (or the loop's start), looked at once a second.
class SilenceWatch
{
public:
    static constexpr qint64 kCheckIntervalMs = 1000;

    void start(int tagCount, qint64 now);
    // A reading of the slot's tag; true when it had been silent.
    bool heard(int slot, qint64 now);
    // The slots that have just reached limitMs without a reading; empty
    // between the once-a-second looks.
    std::vector<int> newlySilent(qint64 now, qint64 limitMs);
    // Every slot silent now.
    std::vector<int> silentSlots() const;

private:
    struct Entry
    {
        qint64 lastHeard = 0;
        bool silent = false;
    };
    std::vector<Entry> m_entries;
    qint64 m_nextCheck = 0;
};

} // namespace plova
