#pragma once

#include "alarm/AlarmSink.h"
#include "mail/MailSettings.h"

#include <QDateTime>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plova {

// Alarm e-mail on a thread of its own: publish() only hands the event over,
// so the monitoring loop never waits for the data log's queue or the mail
// server; the thread runs a MailWorker pass whenever an event comes or
// something falls due, and at least every kLongestWaitMs (for messages
// another program's claim held).
class MailOutbox : public AlarmSink
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kLongestWaitMs = 30000;

    MailOutbox(QString dataLogPath, MailSettings settings, QString station, Clock clock = &QDateTime::currentDateTime);
    ~MailOutbox() override;
    MailOutbox(const MailOutbox &) = delete;
    MailOutbox &operator=(const MailOutbox &) = delete;

    void start();
    // Ends a transfer in flight, keeps the events not yet stored and joins
    // the thread.
    void stop();
    void publish(AlarmEvent event) override;
    // From the next pass on.
    void setSettings(const MailSettings &settings);
    // A pass now rather than when the next thing falls due.
    void wake();

private:
    void run();

    QString m_dataLogPath;
    QString m_station;
    Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    MailSettings m_settings;
    QList<AlarmEvent> m_incoming;
    bool m_woken = false;
    std::atomic_bool m_stopping = false;
    std::thread m_thread;
};

} // namespace plova
