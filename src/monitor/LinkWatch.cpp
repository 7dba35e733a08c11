/*
 * Keeps one state per wait across exchanges and returns how each wait's state moved on this call:
 * a success makes every wait answering, and a failure marks a wait lost once the time since the
 * last success reaches that wait.
 */
#include "monitor/LinkWatch.h"

namespace plova {

void LinkWatch::start(qint64 now)
{
    m_lastSuccess = now;
    m_states.clear();
}

const std::vector<LinkWatch::Change> &LinkWatch::exchanged(bool succeeded, qint64 now,
                                                           std::initializer_list<qint64> limitsMs)
{
    if (succeeded)
        m_lastSuccess = now;
    // resize keeps the states of waits already seen, while the changes start again at None on
    // every call.
    m_states.resize(limitsMs.size(), State::Unknown);
    m_changes.assign(limitsMs.size(), Change::None);
    auto state = m_states.begin();
    auto change = m_changes.begin();
    for (const qint64 limit : limitsMs) {
        if (succeeded) {
            if (*state != State::Answering)
                *change = *state == State::Lost ? Change::Restored : Change::Answered;
            *state = State::Answering;
        } else if (*state != State::Lost && now - m_lastSuccess >= limit) {
            *state = State::Lost;
            *change = Change::Lost;
        }
        ++state;
        ++change;
    }
    return m_changes;
}

} // namespace plova
