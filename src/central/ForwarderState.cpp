/*
 * Turns a forwarder state into status-bar text and decides when a new state is worth telling.
 */
#include "central/ForwarderState.h"

#include <cstdlib>

namespace plova {

QString forwarderStateText(const ForwarderState &state)
{
    // Built for every kind, though only Waiting and Error use it.
    const QString waiting = state.waiting == 1 ? QStringLiteral("1 reading waiting")
                                               : QStringLiteral("%1 readings waiting").arg(state.waiting);
    switch (state.kind) {
    case ForwarderState::Kind::Off:
        return QStringLiteral("off");
    case ForwarderState::Kind::UpToDate:
        return QStringLiteral("up to date");
    case ForwarderState::Kind::Waiting:
        return waiting;
    case ForwarderState::Kind::Error:
        return state.waiting > 0 ? QStringLiteral("error: %1 (%2)").arg(state.reason, waiting)
                                 : QStringLiteral("error: %1").arg(state.reason);
    case ForwarderState::Kind::Elsewhere:
        return QStringLiteral("forwarded by another program");
    }
    return QString();
}

bool isNewsAfter(const ForwarderState &told, const ForwarderState &next)
{
    if (next.kind != told.kind || next.reason != told.reason)
        return true;
    // With 200 told and 221 now in Error, 21 × 10 = 210 > 200, so it is news; 220 gives 200, which
    // is not. With 0 told, any change in the count is news.
    return next.kind == ForwarderState::Kind::Error && std::abs(next.waiting - told.waiting) * 10 > told.waiting;
}

} // namespace plova
