#include "monitor/LoopHost.h"

#include "link/QtPump.h"

#include <QThread>
#include <QTimer>

namespace plova {

void InPlaceHost::start(std::function<void(Pump &)> side)
{
    m_busy = true;
    side(m_pump);
    m_busy = false;
}

void InPlaceHost::pause(int ms, std::function<void()> then)
{
    // In steps, as events arriving meanwhile would be served.
    constexpr int kStep = 10;
    for (int waited = 0; waited < ms; waited += kStep) {
        m_pump.sleep(std::min(kStep, ms - waited));
        m_pump.runPending();
    }
    then();
}

ThreadHost::ThreadHost(QObject *parent)
    : QObject(parent),
      m_batches(new QTimer(this))
{
    m_batches->setInterval(kBatchInterval);
    connect(m_batches, &QTimer::timeout, this, &ThreadHost::runPosted);
}

ThreadHost::~ThreadHost() { waitForSide(); }

void ThreadHost::waitForSide()
{
    if (m_thread)
        m_thread->wait();
    m_thread.reset();
}

void ThreadHost::start(std::function<void(Pump &)> side)
{
    waitForSide();
    m_busy = true;
    m_batches->start();
    // A QThread, not a plain thread: Qt serves socket notifiers only there.
    m_thread.reset(QThread::create([this, side = std::move(side)] {
        {
            // Its sockets and timers belong to this thread and are served
            // by the local event loops of its pump.
            QtPump pump;
            side(pump);
        }
        m_busy = false;
    }));
    m_thread->start();
}

void ThreadHost::post(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

// One job at a time: a job that opens a dialog runs the owner's events in the
// dialog's loop, where the next batch serves the jobs behind it.
void ThreadHost::runPosted()
{
    // A side that has returned posts nothing more: once its jobs are done,
    // the batches stop.
    const bool sideRunning = m_busy;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty()) {
                if (!sideRunning)
                    m_batches->stop();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

void ThreadHost::pause(int ms, std::function<void()> then)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(then));
}

void RunLife::begin()
{
    m_active = true;
    m_running = true;
    m_stopRequested = false;
    m_endAfterStop = nullptr;
}

void RunLife::stop(LoopHost &host, int pauseMs, std::function<void()> stopped)
{
    m_running = false;
    m_stopRequested = true;
    m_stopping = true;
    host.pause(pauseMs, [this, stopped = std::move(stopped)] {
        m_stopping = false;
        stopped();
        if (std::function<void()> end = std::exchange(m_endAfterStop, nullptr)) {
            m_active = false;
            end();
        }
    });
}

void RunLife::sideEnded(std::function<void()> end)
{
    m_running = false;
    if (m_stopping) {
        m_endAfterStop = std::move(end);
        return;
    }
    m_active = false;
    end();
}

} // namespace plova
