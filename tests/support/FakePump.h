#pragma once

#include "link/Pump.h"

#include <functional>
#include <map>
#include <vector>

namespace plova::test {

// A Pump on a virtual clock. Sleeping moves the clock on and runs every job
// that falls due on the way, at its own time, as events arriving during a
// wait would; runPending runs the jobs due now. A 2500 ms wait takes no time.
class FakePump : public Pump
{
public:
    qint64 now() override { return m_now; }
    void sleep(int ms) override;
    void runPending() override;

    // Runs job when the clock reaches when (or at the next wait if it is past).
    void at(qint64 when, std::function<void()> job);
    void after(int ms, std::function<void()> job) { at(m_now + ms, std::move(job)); }

    // Every sleep in order, in milliseconds.
    const std::vector<int> &sleeps() const { return m_sleeps; }
    int runPendingCalls() const { return m_runPendingCalls; }

private:
    void runDue(qint64 until);

    qint64 m_now = 0;
    std::multimap<qint64, std::function<void()>> m_jobs;
    std::vector<int> m_sleeps;
    int m_runPendingCalls = 0;
};

} // namespace plova::test
