#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <vector>

namespace plova {

// Whether the reader link answers, judged after each exchange against
// several waits at once: for each wait the link is lost once exchanges have
// failed that long since the last one that succeeded (or the start), and
// answers again at the next success.
class LinkWatch
{
public:
    // Answered: the first success after the start; Restored: the first after
    // a loss.
    enum class Change { None, Answered, Lost, Restored };

    // Nothing known yet for any wait; the silence counts from now.
    void start(qint64 now);
    // Notes one exchange. limitsMs holds the waits, always in the same
    // order; the changes come back in that order.
    const std::vector<Change> &exchanged(bool succeeded, qint64 now, std::initializer_list<qint64> limitsMs);

private:
    enum class State { Unknown, Answering, Lost };

    qint64 m_lastSuccess = 0;
    std::vector<State> m_states;
    std::vector<Change> m_changes;
};

} // namespace plova
