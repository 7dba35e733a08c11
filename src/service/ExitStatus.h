#pragma once

namespace plova {

// Why plova-monitor ended; each cause has its own exit status so a service
// manager (and its journal) tells them apart. Listed in --help.
enum class ExitStatus : int {
    Stopped = 0,           // SIGTERM or SIGINT, after the reading in flight was logged
    BadArguments = 2,      // an unknown option or a bad value
    UnknownReader = 3,     // no such reader, or no reader given and none in use
    NoTags = 4,            // no registered tags to read
    DataLogUnwritable = 5, // the data log cannot be created or written
    ReaderBusy = 6,        // another program polls the reader
    PortUnavailable = 7,   // the reader's serial port cannot be opened
    DataLogAltered = 8,    // --verify found a row changed, inserted or removed
};

inline int exitCode(ExitStatus status) { return static_cast<int>(status); }

} // namespace plova
