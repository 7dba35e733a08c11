#pragma once

#include "CentralSettings.h"
#include "ForwarderState.h"

#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

    static constexpr int kBatchRows = 5000;
    static constexpr int kPollMs = 250;
    static constexpr int kFirstRetryMs = 500;
    static constexpr int kLongestRetryMs = 30000;

    CentralForwarder(QString dataFolder, QString dataLogPath, CentralSettings settings, StateSink sink);
    ~CentralForwarder();
    CentralForwarder(const CentralForwarder &) = delete;
    CentralForwarder &operator=(const CentralForwarder &) = delete;

    void start();
    // Ends the batch in flight and joins the thread.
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
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    bool m_stopping = false;
    bool m_woken = false;
};

} // namespace plova
