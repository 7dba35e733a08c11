#pragma once

#include "central/PgConnection.h"
#include "settings/CentralSettings.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace plova {

// Where a call to the central database waits: the window runs `call` on a
// thread of its own, keeps its events flowing meanwhile and offers `cancel`;
// without a runner the call runs on the caller's thread.
using CentralRunner = std::function<void(const std::function<void()> &call, const std::function<void()> &cancel)>;

// The viewer's connection to the central database: made when a call needs
// it (again after it broke), one call at a time, each bounded by the limits
// and run through the runner.
class CentralSession
{
public:
    CentralSession(CentralSettings settings, PgLimits limits, CentralRunner runner);
    // Over a connection made already (with a password that was not kept),
    // never made again: once it breaks, calls fail.
    CentralSession(CentralSettings settings, PgLimits limits, std::unique_ptr<PgConnection> server);

    // Runs `call` with the connection through the runner; false when there
    // is no connection (problem() says why) or a call runs already.
    bool run(const std::function<void(PgConnection &)> &call);
    // A cursor of the connection, closed before the next call.
    void closeLater(const QString &cursor);

    // Why the last call could not connect; empty when it did.
    const QString &problem() const { return m_problem; }
    bool isBusy() const { return m_busy; }

private:
    // run() without a runner: on the caller's thread, bounded.
    bool runHere(const std::function<void(PgConnection &)> &call);
    void connectAndCall(const std::function<void(PgConnection &)> &call, QStringList staleCursors);

    CentralSettings m_settings;
    PgLimits m_limits;
    CentralRunner m_runner;
    PgInterrupt m_interrupt;
    std::unique_ptr<PgConnection> m_server;
    bool m_reconnects = true;
    QStringList m_staleCursors;
    bool m_busy = false;
    QString m_problem;
};

} // namespace plova
