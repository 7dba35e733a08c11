#pragma once

#include "datalog/AlarmJournal.h"
#include "mail/AlarmMail.h"
#include "mail/MailQueue.h"
#include "mail/MailSchedule.h"
#include "mail/MailSettings.h"
#include "mail/SmtpSender.h"

#include <QDateTime>
#include <atomic>
#include <memory>
#include <optional>

namespace plova {

// What the mail thread does, one pass at a time, on whatever thread calls
// it: alarm events go into the data log's MailQueue (those within
// kGatherMs of a message's first event into that message), so do the
// escalations, reminders and daily all-clear the MailSchedule finds due, the
// messages due go to the server, and each one sent, failed or given up is
// journalled.
// Events that cannot be stored yet (the data log locked or away) wait in
// memory for the next pass. The alarms open are kept in the data log too, so
// a restart goes on with their escalation and reminders.
class MailWorker
{
public:
    static constexpr qint64 kGatherMs = 60 * 1000;
    static constexpr int kRecentReadings = 5;

    // cancel, when set, ends a transfer in flight.
    MailWorker(QString dataLogPath, QString station, const std::atomic_bool *cancel = nullptr);
    ~MailWorker();
    MailWorker(const MailWorker &) = delete;
    MailWorker &operator=(const MailWorker &) = delete;

    // Stores the events that are mailed (settings on), then sends what is
    // due; returns when something falls due next (ms since 1970 UTC). With
    // mail off it does nothing.
    std::optional<qint64> pass(const MailSettings &settings, const QList<AlarmEvent> &events, const QDateTime &now);
    // Only stores them, at the end.
    void keep(const MailSettings &settings, const QList<AlarmEvent> &events, const QDateTime &now);

    int eventsWaiting() const { return int(m_waiting.size()); }

private:
    struct Gathering
    {
        qint64 number = 0;
        qint64 startMs = 0;
        QList<AlarmEvent> events;
    };

    bool openQueue(qint64 nowMs);
    void keepSchedule();
    void store(const MailSettings &settings, const QDateTime &now);
    bool storeEvent(const MailSettings &settings, const AlarmEvent &event, qint64 nowMs);
    void queueFollowUps(const MailSettings &settings, const QDateTime &now);
    void queueAllClear(const MailSettings &settings, const QDateTime &now);
    QHash<QString, QList<RecentReading>> recentOf(const QList<AlarmEvent> &events) const;
    void sendDue(const MailSettings &settings, const QDateTime &now);
    // Sends text to recipients, each alone when the server refuses one of
    // them; delivered gets those the server took when not all were.
    MailResult deliver(const MailSettings &settings, const QStringList &recipients, const QByteArray &text,
                       QStringList &delivered) const;
    void journal(AlarmKind kind, const QString &subject, const QString &detail, const QDateTime &now);

    QString m_dataLogPath;
    QString m_station;
    const std::atomic_bool *m_cancel;
    std::unique_ptr<MailQueue> m_queue;
    AlarmJournal m_journal;
    QList<AlarmEvent> m_waiting;
    std::optional<Gathering> m_gathering;
    MailSchedule m_schedule;
    // What MailOpenAlarm holds: the open alarms carried over from the last
    // run once, then the schedule as of this revision.
    bool m_carriedOver = false;
    quint64 m_keptRevision = 0;
    // After the server could not be reached or refused the login, nothing
    // is tried before this.
    qint64 m_holdOffUntilMs = 0;
};

} // namespace plova
