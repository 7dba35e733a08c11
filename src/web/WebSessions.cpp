/*
 * Keeps each login in a hash from token to its session and the time it was last used, read on an
 * injected millisecond clock that defaults to std::chrono::steady_clock. find refreshes that time
 * or expires the entry on the spot, and dropIdle sweeps the ones never looked up again. Both use a
 * strict greater-than against the idle time.
 */
#include "web/WebSessions.h"

#include <QRandomGenerator>
#include <array>
#include <chrono>

namespace plova {

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WebSessions::WebSessions(qint64 idleMs, Clock clock)
    : m_idleMs(idleMs),
      m_clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

QByteArray WebSessions::add(std::shared_ptr<WebSession> session)
{
    std::array<quint32, 8> random;
    QByteArray token;
    // Draws again in the rare case the 43-character token is already taken, so add never
    // overwrites another visitor's session.
    do {
        QRandomGenerator::system()->fillRange(random.data(), random.size());
        token = QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    } while (m_sessions.contains(token));
    m_sessions.insert(token, {std::move(session), m_clock()});
    return token;
}

std::shared_ptr<WebSession> WebSessions::find(const QByteArray &token)
{
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return nullptr;
    const qint64 now = m_clock();
    // With 1800000 ms idle, a session last used at 0 is still found at 1800000 and ended at
    // 1800001.
    if (now - found->lastUsedMs > m_idleMs) {
        m_sessions.erase(found);
        return nullptr;
    }
    found->lastUsedMs = now;
    return found->session;
}

void WebSessions::remove(const QByteArray &token) { m_sessions.remove(token); }

void WebSessions::dropIdle()
{
    const qint64 now = m_clock();
    m_sessions.removeIf([&](const auto &entry) { return now - entry.value().lastUsedMs > m_idleMs; });
}

} // namespace plova
