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

// Whether next is worth a line of its own after told, the state last told:
// its kind or reason changed, or, during an error, its count of waiting
// readings moved by more than a tenth (an outage's backlog keeps growing, and
// the count it began with soon says nothing).
bool isNewsAfter(const ForwarderState &told, const ForwarderState &next);

} // namespace plova
