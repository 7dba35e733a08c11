#include "support/FakePump.h"

#include <algorithm>

namespace plova::test {

void FakePump::sleep(int ms)
{
    m_sleeps.push_back(ms);
    runDue(m_now + std::max(ms, 0));
}

void FakePump::runPending()
{
    ++m_runPendingCalls;
    runDue(m_now);
}

void FakePump::at(qint64 when, std::function<void()> job) { m_jobs.emplace(when, std::move(job)); }

void FakePump::runDue(qint64 until)
{
    // A job may schedule more jobs, so take them one at a time.
    while (!m_jobs.empty() && m_jobs.begin()->first <= until) {
        auto first = m_jobs.begin();
        m_now = std::max(m_now, first->first);
        std::function<void()> job = std::move(first->second);
        m_jobs.erase(first);
        job();
    }
    m_now = until;
}

} // namespace plova::test
