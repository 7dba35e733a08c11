/*
 * Runs the mail side of alarm handling against one data log. Each pass first takes mailed events
 * into memory and the MailSchedule, and stores them in the MailQueue once the data log opens. It
 * then queues the follow-ups and the daily all-clear, and claims and sends the due messages
 * through sendMail. Open alarms are carried over from the MailOpenAlarm table once per worker and
 * written back whenever the schedule's revision moves. A failed send is retried later, or all
 * sending holds off when the server itself is at fault, and each outcome is journalled.
 */
#include "mail/MailWorker.h"

#include "mail/AlarmMail.h"
#include "mail/MailRetry.h"
#include "mail/MailText.h"
#include "mail/OpenAlarmTable.h"
#include "mail/RecentReadings.h"
#include "mail/SmtpSender.h"

namespace plova {

MailWorker::MailWorker(QString dataLogPath, QString station, const std::atomic_bool *cancel)
    : m_dataLogPath(std::move(dataLogPath)),
      m_station(std::move(station)),
      m_cancel(cancel),
      m_journal(m_dataLogPath)
{
}

MailWorker::~MailWorker() = default;

bool MailWorker::openQueue(qint64 nowMs)
{
    // A queue that failed to open or was closed is replaced on every call, so a data log that was
    // locked is picked up again later.
    if (!m_queue || !m_queue->isOpen())
        m_queue = std::make_unique<MailQueue>(m_dataLogPath);
    if (!m_queue->isOpen())
        return false;
    // Carry-over happens once per worker, after the first successful open, so a reopened queue
    // does not reload alarms the schedule already holds.
    if (!m_carriedOver) {
        m_schedule.carryOver(keptOpenAlarms(m_queue->db()), nowMs);
        m_carriedOver = true;
    }
    return true;
}

void MailWorker::keepSchedule()
{
    // m_keptRevision moves only when the write succeeds, so a failed write is tried again on the
    // next call.
    if (m_schedule.revision() != m_keptRevision && m_queue && m_queue->isOpen()
        && keepOpenAlarms(m_queue->db(), m_schedule.openAlarms()))
        m_keptRevision = m_schedule.revision();
}

std::optional<qint64> MailWorker::pass(const MailSettings &settings, const QList<AlarmEvent> &events,
                                       const QDateTime &now)
{
    keep(settings, events, now);
    m_journal.writeWaiting();
    // With mail off the data log is left as it is.
    if (!settings.isOn() || !openQueue(now.toMSecsSinceEpoch()))
        return std::nullopt;
    queueFollowUps(settings, now);
    // Runs after queueFollowUps, so whatever takeDue changed in the schedule is written before the
    // all-clear is queued and mail is sent.
    keepSchedule();
    queueAllClear(settings, now);
    if (now.toMSecsSinceEpoch() >= m_holdOffUntilMs)
        sendDue(settings, now);
    std::optional<qint64> next = m_queue->nextDueMs();
    // The queue's earliest message waits for the hold-off, and the schedule's next follow-up wins
    // when it comes sooner: a queue due at 1000, a hold-off at 5000 and a schedule at 3000 give
    // 3000.
    if (next)
        next = std::max(*next, m_holdOffUntilMs);
    const std::optional<qint64> scheduled = m_schedule.nextMs(settings, now);
    if (scheduled && (!next || *scheduled < *next))
        next = scheduled;
    return next;
}

void MailWorker::keep(const MailSettings &settings, const QList<AlarmEvent> &events, const QDateTime &now)
{
    if (!settings.isOn())
        return;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Alarms carried over first, so that one raised again goes on as it was.
    const bool open = openQueue(nowMs);
    // Events are noted in the schedule and kept in memory even when the queue did not open, so a
    // later pass can store them.
    for (const AlarmEvent &event : events)
        if (isMailed(event.kind)) {
            m_waiting.append(event);
            m_schedule.note(event, nowMs);
        }
    if (open) {
        store(settings, now);
        keepSchedule();
    }
}

void MailWorker::store(const MailSettings &settings, const QDateTime &now)
{
    // Stops at the first event that cannot be stored, so the rest stay behind it in order.
    while (!m_waiting.isEmpty() && storeEvent(settings, m_waiting.first(), now.toMSecsSinceEpoch()))
        m_waiting.removeFirst();
}

bool MailWorker::storeEvent(const MailSettings &settings, const AlarmEvent &event, qint64 nowMs)
{
    Gathering next;
    // An event within kGatherMs of the gathered message's first event joins that message. An event
    // at 0 s adds a message due at 60 s, one at 30 s rewrites it, and one at 70 s starts a new
    // message.
    if (m_gathering && nowMs < m_gathering->startMs + kGatherMs)
        next = *m_gathering;
    next.events.append(event);
    const MailContent content = alarmMailContent(next.events, m_station, recentOf(next.events));
    if (next.number != 0 && m_queue->rewrite(next.number, content.subject, content.body)) {
        m_gathering = next;
        return true;
    }
    if (next.events.size() > 1) {
        // Its message went out or is going: this one starts the next.
        m_gathering.reset();
        // This recurses at most once: with m_gathering reset, the event takes the single-event
        // path below.
        return storeEvent(settings, event, nowMs);
    }
    next.startMs = nowMs;
    // A new message falls due only after kGatherMs, which leaves time for more events to join it;
    // 0 from add means nothing was stored, and the event stays waiting.
    next.number = m_queue->add(mailAddresses(settings.to), content.subject, content.body, nowMs, nowMs + kGatherMs);
    if (next.number == 0)
        return false;
    m_gathering = next;
    return true;
}

QHash<QString, QList<RecentReading>> MailWorker::recentOf(const QList<AlarmEvent> &events) const
{
    QHash<QString, QList<RecentReading>> recent;
    for (const AlarmEvent &e : events)
        if (!e.uid.isEmpty() && !recent.contains(e.uid.toUpper()))
            recent.insert(e.uid.toUpper(), recentReadings(m_queue->db(), e.uid, kRecentReadings));
    return recent;
}

void MailWorker::queueFollowUps(const MailSettings &settings, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const MailSchedule::Due &due : m_schedule.takeDue(settings, nowMs)) {
        // Whole minutes since the alarm opened, rounded down: 90 min 30 s gives 90.
        const int minutes = int((nowMs - due.openedMs) / 60000);
        const bool escalation = due.reason == MailSchedule::Reason::Escalation;
        const MailContent content = escalation
                                        ? escalationMailContent(due.raised, minutes, m_station, recentOf({due.raised}))
                                        : reminderMailContent(due.raised, minutes, m_station, recentOf({due.raised}));
        // Named, so that one queued just before a kill is not queued again
        // when the alarm is carried over.
        const QString topic = QStringLiteral("%1 %2 %3 %4")
                                  .arg(escalation ? QStringLiteral("escalation") : QStringLiteral("reminder"))
                                  .arg(due.number)
                                  .arg(due.openedMs)
                                  .arg(alarmKey(due.raised));
        // Follow-ups fall due at once and are not gathered; escalations go to Escalate to and
        // reminders go to To.
        m_queue->add(mailAddresses(escalation ? settings.escalateTo : settings.to), content.subject, content.body,
                     nowMs, nowMs, topic);
    }
}

void MailWorker::queueAllClear(const MailSettings &settings, const QDateTime &now)
{
    if (!m_schedule.takeAllClear(settings, now))
        return;
    QDateTime dayStart = now;
    // Midnight of today in now's time zone, so the query covers today up to now.
    dayStart.setTime(QTime(0, 0));
    QList<AlarmEvent> alarms;
    // Newest first from the journal; the message lists them as they came.
    for (const AlarmEvent &event : queryAlarmEvents(m_dataLogPath, {QString(), dayStart, now}))
        if (opensAlarm(event.kind))
            alarms.prepend(event);
    const MailContent content =
        dailyMailContent(now.date(), m_station, latestOfEveryTag(m_queue->db()), alarms, m_schedule.openCount());
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The topic carries the ISO date, so it names one all-clear per day.
    m_queue->add(mailAddresses(settings.to), content.subject, content.body, nowMs, nowMs,
                 QStringLiteral("all-clear ") + now.date().toString(Qt::ISODate));
}

void MailWorker::sendDue(const MailSettings &settings, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Claims and sends one message at a time until none is due or cancel is set.
    while (!(m_cancel && m_cancel->load())) {
        const std::optional<QueuedMail> mail = m_queue->claimNext(nowMs);
        if (!mail)
            return;
        // The Date header comes from when the message was created, so a retry carries the same
        // date as the first try.
        const QByteArray text =
            mailText(settings.from, mail->recipients, mail->subject, mail->body,
                     QDateTime::fromMSecsSinceEpoch(mail->createdMs).toLocalTime(), mailMessageId(*mail, m_station));
        QStringList delivered;
        const MailResult result = deliver(settings, mail->recipients, text, delivered);
        // sendMail returns a default MailResult on success, and deliver keeps that default when
        // every recipient took the message alone, so this branch covers that case too.
        if (result.sent()) {
            // Marked before anything else, so a program killed now does not
            // send it again.
            m_queue->markSent(mail->number, nowMs);
            journal(AlarmKind::MailSent, mail->subject, mail->recipients.join(QLatin1Char(';')), now);
            continue;
        }
        if (!delivered.isEmpty()) {
            // Only those who have not had it get it again.
            QStringList rest = mail->recipients;
            rest.removeIf([&delivered](const QString &to) { return delivered.contains(to); });
            m_queue->keepRecipients(mail->number, rest);
            journal(AlarmKind::MailSent, mail->subject, delivered.join(QLatin1Char(';')), now);
        }
        if (m_cancel && m_cancel->load()) {
            // Stopped, not failed: it goes at the next start.
            m_queue->release(mail->number);
            return;
        }
        if (MailRetry::givesUp(mail->createdMs, nowMs)) {
            m_queue->markGivenUp(mail->number, nowMs, result.reason);
            journal(AlarmKind::MailGivenUp, mail->subject, result.reason, now);
            continue;
        }
        // The delay is based on the attempt count plus one, which counts this failure.
        const qint64 dueMs = nowMs + MailRetry::delayMs(mail->attempts + 1);
        m_queue->markFailed(mail->number, dueMs, result.reason);
        journal(AlarmKind::MailFailed, mail->subject, result.reason, now);
        // Recipient and Other failures concern this message only, so the loop goes on with the
        // next one; every other kind holds off all sending.
        if (result.failure != MailFailure::Recipient && result.failure != MailFailure::Other) {
            // The next message would fail the same way.
            m_holdOffUntilMs = dueMs;
            return;
        }
    }
}

MailResult MailWorker::deliver(const MailSettings &settings, const QStringList &recipients, const QByteArray &text,
                               QStringList &delivered) const
{
    const MailResult all = sendMail(settings, recipients, text, m_cancel);
    // Sending one recipient at a time only happens for a Recipient failure with at least two
    // recipients.
    if (all.failure != MailFailure::Recipient || recipients.size() < 2)
        return all;
    // One address refused must not keep the message from the others: each
    // is tried alone, and the result is the last failure.
    MailResult result;
    for (const QString &to : recipients) {
        const MailResult one = sendMail(settings, {to}, text, m_cancel);
        if (one.sent())
            delivered << to;
        else
            result = one;
    }
    return result;
}

void MailWorker::journal(AlarmKind kind, const QString &subject, const QString &detail, const QDateTime &now)
{
    AlarmEvent event;
    event.time = now;
    event.kind = kind;
    event.name = subject;
    event.detail = detail;
    m_journal.record(event);
}

} // namespace plova
