#pragma once

#include <QString>

namespace plova {

// What the status bar says of the forwarding to the central database.
struct ForwarderState
{
    enum class Kind { Off, UpToDate, Waiting, Error, Elsewhere };
    Kind kind = Kind::Off;
    qint64 waiting = 0; // readings not yet in the central database
    QString reason;     // why, for Error

    bool operator==(const ForwarderState &) const = default;
};

// "up to date", "120 readings waiting", "error: ... (120 readings waiting)".
QString forwarderStateText(const ForwarderState &state);

} // namespace plova
