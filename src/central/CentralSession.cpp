/*
 * Runs each call to the central database on one connection kept for the session, one call at a
 * time. run() hands connectAndCall() to the runner with the interrupt as its cancel, or runs it on
 * the caller's thread when there is no runner. connectAndCall() opens the connection when it is
 * missing or broken, unless the session was built over a given connection, then closes the cursors
 * queued by closeLater() and makes the call. m_busy refuses a second call while one runs.
 * m_problem holds only connection failures, so a call that reached the connection counts as run
 * whatever it did there.
 */
#include "central/CentralSession.h"

namespace plova {

CentralSession::CentralSession(CentralSettings settings, PgLimits limits, CentralRunner runner)
    : m_settings(std::move(settings)),
      m_limits(limits),
      m_runner(std::move(runner))
{
}

CentralSession::CentralSession(CentralSettings settings, PgLimits limits, std::unique_ptr<PgConnection> server)
    : m_settings(std::move(settings)),
      m_limits(limits),
      m_server(std::move(server)),
      m_reconnects(false)
{
}

bool CentralSession::run(const std::function<void(PgConnection &)> &call)
{
    if (!m_runner)
        return runHere(call);
    // Refused without a word in problem(), which belongs to the call that runs.
    if (m_busy)
        return false;
    m_busy = true;
    m_interrupt.clear();
    m_problem.clear();
    bool ran = false;
    // Taken here: closeLater() may add to the list while the call runs.
    QStringList stale = std::exchange(m_staleCursors, {});
    m_runner(
        [&] {
            ran = true;
            connectAndCall(call, stale);
        },
        [this] { m_interrupt.raise(); });
    m_busy = false;
    // The runner returned without starting the call, so the cursors taken above go back on the
    // list for the next call to close.
    if (!ran) {
        m_staleCursors += stale;
        return false;
    }
    return m_problem.isEmpty();
}

bool CentralSession::runHere(const std::function<void(PgConnection &)> &call)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_interrupt.clear();
    m_problem.clear();
    connectAndCall(call, std::exchange(m_staleCursors, {}));
    m_busy = false;
    return m_problem.isEmpty();
}

void CentralSession::closeLater(const QString &cursor) { m_staleCursors << cursor; }

void CentralSession::connectAndCall(const std::function<void(PgConnection &)> &call, QStringList staleCursors)
{
    // Only the constructor over a given connection sets m_reconnects to false, so such a session
    // fails here rather than opening a connection of its own.
    if ((!m_server || m_server->isBroken()) && !m_reconnects) {
        m_problem = QStringLiteral("The connection to the central database was lost.");
        return;
    }
    if (!m_server || m_server->isBroken()) {
        // A new connection holds none of the old one's cursors.
        staleCursors.clear();
        m_server.reset();
        QString failure;
        m_server = PgConnection::open(m_settings, &failure, m_limits, &m_interrupt);
        if (!m_server) {
            m_problem = QStringLiteral("The central database cannot be read: ") + failure;
            return;
        }
    }
    for (const QString &cursor : staleCursors)
        m_server->exec(QStringLiteral("CLOSE %1").arg(cursor));
    call(*m_server);
}

} // namespace plova
