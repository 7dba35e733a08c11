#pragma once

#include "link/Pump.h"

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class QThread;
class QTimer;

namespace plova {

// Where a reading loop's reading side runs (the link's exchanges and the data
// log's appends) and how what it finds reaches the loop's owner.
class LoopHost
{
public:
    virtual ~LoopHost() = default;

    // Runs side, which waits through the pump it is given. Returns when side
    // has returned, or at once when side runs elsewhere.
    virtual void start(std::function<void(Pump &)> side) = 0;
    // True from start() until side has returned.
    virtual bool busy() const = 0;
    // Returns once side has returned; the owner has asked it to end.
    virtual void waitForSide() = 0;
    // Runs job on the owner's side, after every job posted before it.
    virtual void post(std::function<void()> job) = 0;
    // The owner waits ms milliseconds, then runs then.
    virtual void pause(int ms, std::function<void()> then) = 0;
};

// The reading side runs in the caller's own waits, on its pump: the service
// drives its loop so, and the tests on a virtual clock.
class InPlaceHost : public LoopHost
{
public:
    explicit InPlaceHost(Pump &pump)
        : m_pump(pump)
    {
    }

    void start(std::function<void(Pump &)> side) override;
    bool busy() const override { return m_busy; }
    void waitForSide() override {}
    void post(std::function<void()> job) override { job(); }
    void pause(int ms, std::function<void()> then) override;

private:
    Pump &m_pump;
    bool m_busy = false;
};

// The reading side runs on a thread of its own with a Qt event loop there,
// so that no dialog, message box or drawing of the windows can pause it; its
// jobs reach the owner's thread in order, a batch every kBatchInterval, in
// whichever event loop (a dialog's included) is running there. Batches
// rather than a wake-up per job: the owner's thread wakes some 50 times a
// second instead of once an exchange.
class ThreadHost : public QObject, public LoopHost
{
    Q_OBJECT
public:
    static constexpr int kBatchInterval = 20;

    explicit ThreadHost(QObject *parent = nullptr);
    // The owner stops its side first; this waits for the thread to end.
    ~ThreadHost() override;

    void start(std::function<void(Pump &)> side) override;
    bool busy() const override { return m_busy; }
    void waitForSide() override;
    void post(std::function<void()> job) override;
    void pause(int ms, std::function<void()> then) override;

private:
    void runPosted();

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_busy = false;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    QTimer *m_batches;
};

// The owner's side of a reading loop's run: running from its start until a
// stop is asked, active until it has ended entirely. A stop's pause comes
// before the end: an end the reading side reports during it waits for it.
class RunLife
{
public:
    bool isRunning() const { return m_running; }
    bool isActive() const { return m_active; }
    // What the reading side watches to end.
    const std::atomic<bool> &stopRequested() const { return m_stopRequested; }

    void begin();
    // Asks the reading side to end; after the pause, stopped runs, then an
    // end reported meanwhile.
    void stop(LoopHost &host, int pauseMs, std::function<void()> stopped);
    // The reading side has ended: end runs now, or after the stop's pause;
    // the run is no longer active when it does.
    void sideEnded(std::function<void()> end);
    // The owner goes: the reading side ends without a stop's steps.
    void abandon() { m_stopRequested = true; }

private:
    bool m_running = false;
    bool m_active = false;
    bool m_stopping = false;
    std::function<void()> m_endAfterStop;
    std::atomic<bool> m_stopRequested = false;
};

} // namespace plova
