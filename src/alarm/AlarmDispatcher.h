#pragma once

#include "AlarmCommand.h"
#include "AlarmJournal.h"
#include "AlarmSettings.h"
#include "AlarmSink.h"
#include "DesktopNotifier.h"

#include <functional>

namespace plova {

// Where an alarm event goes: the operator's name is put on it and it is
// committed to the journal; a raise, a tag gone silent and a lost link also
// reach the desktop and the alarm command. A journal that cannot be written
// is reported once, until a write succeeds again; it never stops anything
// else. Nothing here waits for the desktop or the command.
class AlarmDispatcher : public AlarmSink
{
public:
    static constexpr const char *kJournalProblem = "The alarm journal cannot be written; readings are still logged.";

    using ProblemReport = std::function<void(const QString &text)>;

    AlarmDispatcher(const AlarmSettings &settings, ProblemReport journalProblem,
                    int commandTimeLimitMs = AlarmCommand::kTimeLimitMs);

    void publish(AlarmEvent event) override;
    // The data log file whose journal takes the events from now on.
    void useJournal(const QString &dataLogPath);
    // Closes the journal's connection; the next event opens it again.
    void closeJournal() { m_journal.close(); }

    static bool isNotified(AlarmKind kind);

private:
    void record(AlarmEvent &event);

    const AlarmSettings &m_settings;
    AlarmJournal m_journal;
    ProblemReport m_journalProblem;
    QString m_operator;
    bool m_reported = false;
    DesktopNotifier m_notifier;
    AlarmCommand m_command;
};

} // namespace plova
