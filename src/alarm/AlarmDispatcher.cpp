/*
 * Sends each alarm event to the journal first, then to the relay, and for notified kinds to the
 * desktop and the command. journalTried is the one place that turns a write result into the
 * problem report: a write clears the busy timer and withdraws any report, a lock is timed before
 * it is reported, and any other failure is reported at once. report keeps m_reported equal to
 * whether a problem was last announced, so the callback hears each problem and its end once.
 */
#include "alarm/AlarmDispatcher.h"

#include "alarm/LoginName.h"

#include <QDeadlineTimer>

namespace plova {

AlarmDispatcher::AlarmDispatcher(const AlarmSettings &settings, ProblemReport journalProblem, int commandTimeLimitMs,
                                 Clock clock)
    : m_settings(settings),
      m_journal(QString()),
      m_journalProblem(std::move(journalProblem)),
      m_operator(loginName()),
      m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); }),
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
    // A new data log starts with no report outstanding and no lock being timed, whatever the old
    // one left.
    m_reported = false;
    m_busySince.reset();
}

void AlarmDispatcher::retryJournal()
{
    // Only a lock goes away by itself; any other failure is tried again by
    // the next event, not on every exchange.
    if (m_journal.waiting() > 0 && m_journal.busy())
        journalTried(m_journal.writeWaiting());
}

void AlarmDispatcher::closeJournal()
{
    m_journal.close(kCloseWaitMs);
    // Nothing left waiting after the close counts as a successful write, which withdraws a report
    // still standing.
    if (m_journal.waiting() == 0)
        journalTried(true);
}

void AlarmDispatcher::publish(AlarmEvent event)
{
    // The journal comes first, so the relay already sees the operator's name that record put on
    // the event.
    record(event);
    if (m_relay)
        m_relay->publish(event);
    if (!isNotified(event.kind))
        return;
    m_notifier.notify(event);
    m_command.run(m_settings.command, event);
}

void AlarmDispatcher::record(AlarmEvent &event)
{
    event.operatorName = m_operator;
    journalTried(m_journal.record(event));
}

void AlarmDispatcher::journalTried(bool written)
{
    if (written) {
        m_busySince.reset();
        if (m_reported)
            report(QString());
        return;
    }
    if (m_journal.busy()) {
        // Worked case: a lock first seen at 10000 ms sets m_busySince to 10000; at 11500 the gap
        // 1500 is under 2000 and nothing is said; at 12000 or later the problem is reported.
        const qint64 now = m_clock();
        if (!m_busySince)
            m_busySince = now;
        if (now - *m_busySince < kBusyBeforeReportMs)
            return;
    }
    // A lock held too long and any other failure both land here, but only once until a write
    // succeeds.
    if (!m_reported)
        report(QString::fromLatin1(kJournalProblem));
}

void AlarmDispatcher::report(const QString &text)
{
    m_reported = !text.isEmpty();
    if (m_journalProblem)
        m_journalProblem(text);
}

bool journalNow(const QString &dataLogPath, AlarmEvent event)
{
    AlarmJournal journal(dataLogPath);
    event.operatorName = loginName();
    journal.record(std::move(event));
    journal.close(AlarmDispatcher::kCloseWaitMs);
    return journal.waiting() == 0;
}

} // namespace plova
