#pragma once

#include "datalog/AlarmEvent.h"

#include <QObject>
#include <functional>

namespace plova {

// The operator's alarm command: a program and its arguments, run without a
// shell and without waiting, given the event in PLOVA_EVENT, PLOVA_UID,
// PLOVA_NAME, PLOVA_VALUE, PLOVA_LIMIT and PLOVA_TIME. A run that cannot
// start, exits other than 0 or outlasts its time (and is killed) is reported
// as a command-failed event.
class AlarmCommand : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeLimitMs = 30000;

    using FailureReport = std::function<void(AlarmEvent failure)>;

    explicit AlarmCommand(FailureReport failed, int timeLimitMs = kTimeLimitMs, QObject *parent = nullptr);
    ~AlarmCommand() override;

    // Starts command (as the settings keep it) for the event; nothing when
    // it is empty.
    void run(const QString &command, const AlarmEvent &event);
    // Runs still going.
    int running() const;

private:
    void fail(const AlarmEvent &event, const QString &why);

    FailureReport m_failed;
    int m_timeLimitMs;
};

} // namespace plova
