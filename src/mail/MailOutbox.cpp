/*
 * Runs a MailWorker pass on a thread of its own whenever publish(), setSettings() or wake()
 * signals m_wakeUp, or when the next due time or kLongestWaitMs has passed. The callers and the
 * thread share m_incoming, m_settings and m_woken under m_mutex. Each pass takes the pending
 * events and a copy of the settings, then releases the lock so callers never wait on it. After
 * stop(), the events still pending go to worker.keep() instead of a pass.
 */
#include "mail/MailOutbox.h"

#include "mail/MailWorker.h"

#include <chrono>

namespace plova {

MailOutbox::MailOutbox(QString dataLogPath, MailSettings settings, QString station, Clock clock)
    : m_dataLogPath(std::move(dataLogPath)),
      m_station(std::move(station)),
      m_clock(std::move(clock)),
      m_settings(std::move(settings))
{
}

MailOutbox::~MailOutbox() { stop(); }

void MailOutbox::start()
{
    // A second start() while the thread runs does nothing.
    if (m_thread.joinable())
        return;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void MailOutbox::stop()
{
    {
        // Set under the mutex so run() cannot check the wait predicate, miss the flag and then
        // sleep through the notify.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void MailOutbox::publish(AlarmEvent event)
{
    {
        const std::lock_guard lock(m_mutex);
        m_incoming.append(std::move(event));
    }
    m_wakeUp.notify_all();
}

void MailOutbox::setSettings(const MailSettings &settings)
{
    {
        const std::lock_guard lock(m_mutex);
        m_settings = settings;
        // Makes the wait predicate true, so the new settings are used at once rather than after up
        // to kLongestWaitMs.
        m_woken = true;
    }
    m_wakeUp.notify_all();
}

void MailOutbox::wake()
{
    {
        const std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wakeUp.notify_all();
}

void MailOutbox::run()
{
    // The worker gets m_stopping's address, so it can see a stop() that comes while a pass is
    // running.
    MailWorker worker(m_dataLogPath, m_station, &m_stopping);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Emptying m_incoming here hands each published event to exactly one pass.
        const QList<AlarmEvent> events = std::exchange(m_incoming, {});
        const MailSettings settings = m_settings;
        m_woken = false;
        // The pass runs unlocked, so publish() never waits for the data log or the mail server.
        lock.unlock();
        const std::optional<qint64> nextMs = worker.pass(settings, events, m_clock());
        // For example, a next due time 5000 ms ahead gives 5000. One already past gives a negative
        // value, which the clamp turns into 0. No due time gives 30000.
        const qint64 untilNext = nextMs ? *nextMs - m_clock().toMSecsSinceEpoch() : kLongestWaitMs;
        // Events that could not be stored are tried again soon.
        const qint64 waitMs = worker.eventsWaiting() > 0 ? 1000 : std::clamp<qint64>(untilNext, 0, kLongestWaitMs);
        lock.lock();
        // Events published during the pass make the predicate true, so the next pass starts
        // without sleeping.
        m_wakeUp.wait_for(lock, std::chrono::milliseconds(waitMs),
                          [this] { return m_stopping || m_woken || !m_incoming.isEmpty(); });
    }
    // Events published after the last pass are kept rather than dropped.
    const QList<AlarmEvent> events = std::exchange(m_incoming, {});
    const MailSettings settings = m_settings;
    lock.unlock();
    worker.keep(settings, events, m_clock());
}

} // namespace plova
