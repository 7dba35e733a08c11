#pragma once

#include "alarm/AlarmCommand.h"
#include "alarm/AlarmSink.h"
#include "alarm/DesktopNotifier.h"
#include "datalog/AlarmJournal.h"
#include "settings/AlarmSettings.h"

#include <functional>
#include <optional>

namespace plova {

// Where an alarm event goes: the operator's name is put on it and it is
// committed to the journal; a raise, a tag gone silent and a lost link also
// reach the desktop and the alarm command. Events the journal cannot take
// wait in order and go in on a later event or retryJournal(). A journal that
// cannot be written is reported once, and the report withdrawn once every
// waiting event is written; another program's lock is reported only when it
// has kept events waiting for kBusyBeforeReportMs (two programs sharing the
// data log take it from each other all the time). It never stops anything
// else. Nothing here waits for the desktop or the command.
class AlarmDispatcher : public AlarmSink
{
public:
    static constexpr const char *kJournalProblem = "The alarm journal cannot be written; readings are still logged.";

    static constexpr int kBusyBeforeReportMs = 2000;
    // How long the end of a run waits for a lock to write what waits.
    static constexpr int kCloseWaitMs = 1000;

    // Called with kJournalProblem, and with an empty text when it is over.
    using ProblemReport = std::function<void(const QString &text)>;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    AlarmDispatcher(const AlarmSettings &settings, ProblemReport journalProblem,
                    int commandTimeLimitMs = AlarmCommand::kTimeLimitMs, Clock clock = {});

    void publish(AlarmEvent event) override;
    // The data log file whose journal takes the events from now on.
    void useJournal(const QString &dataLogPath);
    // Writes the events another program's lock kept waiting, if it can now.
    void retryJournal();
    // Waits up to kCloseWaitMs for a lock to write what waits, then closes
    // the journal's connection; the next event opens it again.
    void closeJournal();
    int journalWaiting() const { return m_journal.waiting(); }
    // Every event, once journalled, also goes to relay (none: nowhere).
    void setRelay(AlarmSink *relay) { m_relay = relay; }

    static bool isNotified(AlarmKind kind);

private:
    void record(AlarmEvent &event);
    void journalTried(bool written);
    void report(const QString &text);

    const AlarmSettings &m_settings;
    AlarmJournal m_journal;
    ProblemReport m_journalProblem;
    QString m_operator;
    Clock m_clock;
    bool m_reported = false;
    std::optional<qint64> m_busySince;
    DesktopNotifier m_notifier;
    AlarmCommand m_command;
    AlarmSink *m_relay = nullptr;
};

// One event written to the data log's journal at once, with the operator's
// name, for a change made through a window; waits up to
// AlarmDispatcher::kCloseWaitMs for another program's lock. False when it
// could not be written.
bool journalNow(const QString &dataLogPath, AlarmEvent event);

} // namespace plova
