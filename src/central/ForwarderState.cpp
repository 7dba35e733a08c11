#include "ForwarderState.h"

namespace plova {

QString forwarderStateText(const ForwarderState &state)
{
    switch (state.kind) {
    case ForwarderState::Kind::Off:
        return QStringLiteral("Central: off");
    case ForwarderState::Kind::UpToDate:
        return QStringLiteral("Central: up to date");
    case ForwarderState::Kind::Waiting:
        return state.waiting == 1 ? QStringLiteral("Central: 1 reading waiting")
                                  : QStringLiteral("Central: %1 readings waiting").arg(state.waiting);
    case ForwarderState::Kind::Error:
        return state.waiting > 0
                   ? QStringLiteral("Central: %1 readings waiting; %2").arg(state.waiting).arg(state.reason)
                   : QStringLiteral("Central: %1").arg(state.reason);
    case ForwarderState::Kind::Elsewhere:
        return QStringLiteral("Central: forwarded by another program");
    }
    return QString();
}

} // namespace plova
