#include "AlarmDispatcher.h"

#include "LoginName.h"

namespace plova {

AlarmDispatcher::AlarmDispatcher(const AlarmSettings &settings, ProblemReport journalProblem, int commandTimeLimitMs)
    : m_settings(settings),
      m_journal(QString()),
      m_journalProblem(std::move(journalProblem)),
      m_operator(loginName()),
      // A failing command is journaled, never notified or run again.
      m_command([this](AlarmEvent failure) { record(failure); }, commandTimeLimitMs)
{
}

bool AlarmDispatcher::isNotified(AlarmKind kind)
{
    return kind == AlarmKind::Raised || kind == AlarmKind::NoReading || kind == AlarmKind::LinkLost;
}

void AlarmDispatcher::useJournal(const QString &dataLogPath)
{
    m_journal.setPath(dataLogPath);
    m_reported = false;
}

void AlarmDispatcher::publish(AlarmEvent event)
{
    record(event);
    if (!isNotified(event.kind))
        return;
    m_notifier.notify(event);
    m_command.run(m_settings.command, event);
}

void AlarmDispatcher::record(AlarmEvent &event)
{
    event.operatorName = m_operator;
    if (m_journal.record(event)) {
        m_reported = false;
    } else if (!m_reported) {
        m_reported = true;
        if (m_journalProblem)
            m_journalProblem(QString::fromLatin1(kJournalProblem));
    }
}

} // namespace plova
