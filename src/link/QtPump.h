#pragma once

#include "link/Pump.h"

#include <QElapsedTimer>

namespace plova {

// The Qt event loop as the program's Pump: sleeping runs a local event loop
// until a precise timer fires, so windows, timers and sockets stay served.
class QtPump : public Pump
{
public:
    QtPump();

    qint64 now() override;
    void sleep(int ms) override;
    void runPending() override;

private:
    QElapsedTimer m_clock;
};

} // namespace plova
