#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace plova {

class CentralSession;

// One visitor's login: the connection made with their role and password
// (the password itself is gone), used by one request at a time.
struct WebSession
{
    QString user;
    std::shared_ptr<CentralSession> central;
    std::mutex calls;
    // Set once the connection is gone: the next request ends the session.
    std::atomic<bool> lost{false};
};

// The logins, each under a random token that the visitor's cookie carries;
// one not used for the idle time is ended. Used on one thread.
class WebSessions
{
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    explicit WebSessions(qint64 idleMs, Clock clock = {});

    // A new token for the session: 32 random bytes from the system's
    // generator, as base64url.
    QByteArray add(std::shared_ptr<WebSession> session);
    // The session of the token, its idle time started again; null when the
    // token is unknown or its session has timed out (and is ended now).
    std::shared_ptr<WebSession> find(const QByteArray &token);
    void remove(const QByteArray &token);
    // Ends every session idle for longer than the idle time.
    void dropIdle();
    qsizetype size() const { return m_sessions.size(); }

private:
    struct Entry
    {
        std::shared_ptr<WebSession> session;
        qint64 lastUsedMs;
    };

    qint64 m_idleMs;
    Clock m_clock;
    QHash<QByteArray, Entry> m_sessions;
};

} // namespace plova
