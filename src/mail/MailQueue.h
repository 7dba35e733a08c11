#pragma once

#include "datalog/SqliteDb.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace plova {

// One message in the queue.
struct QueuedMail
{
    qint64 number = 0;
    QStringList recipients;
    QString subject;
    QString body;
    qint64 createdMs = 0;
    int attempts = 0; // failed so far
};

// The MailQueue table of the data log file: the messages to send, each
// until the server takes it or it is given up, so neither a restart nor a
// server that is away loses one. Times are milliseconds since 1970 UTC.
// Several programs may send from one data log: a message is claimed by one
// process before it goes, and a claim of a process that is gone or whose
// time has passed is taken over.
class MailQueue
{
public:
    enum class State { Waiting, Sent, GivenUp };

    // How long a claim holds against the other programs.
    static constexpr qint64 kClaimMs = 10 * 60 * 1000;

    // Opens the data log (never creates it) and adds the table when it is
    // missing; isOpen() says whether that worked.
    explicit MailQueue(const QString &dataLogPath);
    ~MailQueue();
    MailQueue(const MailQueue &) = delete;
    MailQueue &operator=(const MailQueue &) = delete;

    bool isOpen() const { return m_open; }
    const SqliteDb &db() const { return m_db; }

    // A new message, sent no earlier than dueMs; its number, or 0. A message
    // with a topic is added once whoever adds it (the day's all-clear, which
    // every program sending from this data log makes).
    qint64 add(const QStringList &recipients, const QString &subject, const QString &body, qint64 createdMs,
               qint64 dueMs, const QString &topic = QString());
    // New text for a message that has not been tried or claimed yet; false
    // when it has (or is gone), so the text needs a message of its own.
    bool rewrite(qint64 number, const QString &subject, const QString &body);
    // The first waiting message due at nowMs that no other live process
    // holds, claimed for this process.
    std::optional<QueuedMail> claimNext(qint64 nowMs);
    bool markSent(qint64 number, qint64 nowMs);
    // Gives a claimed message back untried, for this or another program.
    bool release(qint64 number);
    // Narrows a message to the recipients who have not had it yet.
    bool keepRecipients(qint64 number, const QStringList &recipients);
    // A failed attempt: tried again from dueMs.
    bool markFailed(qint64 number, qint64 dueMs, const QString &error);
    bool markGivenUp(qint64 number, qint64 nowMs, const QString &error);
    // When the earliest waiting message falls due, claimed or not.
    std::optional<qint64> nextDueMs() const;

    // A message's state, attempts and last error, for tests and the
    // operator's questions.
    struct Status
    {
        State state = State::Waiting;
        int attempts = 0;
        QString lastError;
    };
    std::optional<Status> status(qint64 number) const;

private:
    bool finish(qint64 number, const char *state, qint64 nowMs, const QString &error);

    SqliteDb m_db;
    bool m_open = false;
};

// A stable text for a message's ID: "plova-<number>-<created>@<station>".
QString mailMessageId(const QueuedMail &mail, const QString &station);

} // namespace plova
