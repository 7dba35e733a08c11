#pragma once

#include <QtGlobal>

namespace plova {

// Every wait of the reading loops goes through a Pump, so the program lets
// window events run while it waits and tests can run on a virtual clock.
class Pump
{
public:
    virtual ~Pump() = default;

    // Milliseconds on a monotonic clock.
    virtual qint64 now() = 0;
    // Waits ms milliseconds while pending events keep running.
    virtual void sleep(int ms) = 0;
    // Lets the events that are pending now run once.
    virtual void runPending() = 0;
};

} // namespace plova
