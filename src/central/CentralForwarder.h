#pragma once

#include "central/ForwarderState.h"
#include "settings/CentralSettings.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plova {

// Sends the readings and alarm events of the station's data log to the
// central database, on a thread and a connection of its own, in batches that
// follow a position kept in the data log. The data log stays the truth: the
// loop never waits for this, and while the server is away the rows wait in
// the file. A batch whose acknowledgement is lost is sent again and ignored
// by the server's unique key, so each row arrives once.
class CentralForwarder
{
public:
    // Called on the forwarder's thread whenever the state changes.
    using StateSink = std::function<void(const ForwarderState &state)>;

    static constexpr int kBatchRows = 10000;
    static constexpr int kPollMs = 250;
    static constexpr int kFirstRetryMs = 500;
    static constexpr int kLongestRetryMs = 30000;

    CentralForwarder(QString dataFolder, QString dataLogPath, CentralSettings settings, StateSink sink);
    ~CentralForwarder();
    CentralForwarder(const CentralForwarder &) = delete;
    CentralForwarder &operator=(const CentralForwarder &) = delete;

    void start();
    // Ends the batch in flight and joins the thread: once this returns, the
    // thread has ended entirely, its libraries' per-thread state freed.
    void stop();
    // Looks at the data log now rather than at the next poll.
    void wake();

private:
    struct Run;
    void run();
    bool sleepFor(int ms); // false when stopping
    bool isStopping();

    QString m_dataFolder;
    QString m_dataLogPath;
    CentralSettings m_settings;
    StateSink m_sink;
    // Not a QThread: its wait() returns before the thread has run its
    // thread-local destructors, where OpenSSL frees the random generators
    // libpq's login made for it; a program ending just then loses them.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    bool m_stopping = false;
    bool m_woken = false;
};

} // namespace plova
