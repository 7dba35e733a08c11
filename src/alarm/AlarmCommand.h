#pragma once

#include "datalog/AlarmEvent.h"

#include <QObject>
#include <QQueue>
#include <functional>

namespace plova {

// The operator's alarm command: a program and its arguments, run without a
// shell and without waiting, given the event in PLOVA_EVENT, PLOVA_UID,
// PLOVA_NAME, PLOVA_VALUE, PLOVA_LIMIT and PLOVA_TIME and otherwise only
// PATH, HOME, LANG, USER and LOGNAME (no secret of the program's own
// environment, such as PGPASSWORD, reaches it). Each run is a process group
// of its own, killed whole when it outlasts its time. At most kMaxRunning
// run at once, the rest wait in order, at most kMaxWaiting of them. A run
// that cannot start, exits other than 0, outlasts its time or is dropped
// from a full queue is reported as a command-failed event.
class AlarmCommand : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 30000;
    static constexpr int kMaxRunning = 4;
    static constexpr int kMaxWaiting = 1000;

    using FailureReport = std::function<void(AlarmEvent failure)>;

    explicit AlarmCommand(FailureReport failed, int timeLimitMs = kTimeLimitMs, QObject *parent = nullptr);
    ~AlarmCommand() override;

    // Starts command (as the settings keep it) for the event, or queues it
    // behind the runs going; nothing when it is empty.
    void run(const QString &command, const AlarmEvent &event);
    // Runs still going.
    int running() const;
    int waiting() const { return int(m_waiting.size()); }

private:
    struct Run
    {
        QString program;
        QStringList arguments;
        AlarmEvent event;
    };

    void start(const Run &run);
    void ended();
    void fail(const AlarmEvent &event, const QString &why);

    FailureReport m_failed;
    int m_timeLimitMs;
    QQueue<Run> m_waiting;
};

} // namespace plova
