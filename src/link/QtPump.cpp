/*
 * Implements Pump with Qt: now() reads an elapsed timer started at construction, and sleep() runs
 * a nested event loop until a one-shot timer quits it.
 */
#include "link/QtPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace plova {

QtPump::QtPump() { m_clock.start(); }

qint64 QtPump::now() { return m_clock.elapsed(); }

void QtPump::sleep(int ms)
{
    // A zero or negative wait starts no timer and only runs the pending events once.
    if (ms <= 0) {
        runPending();
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

void QtPump::runPending() { QCoreApplication::processEvents(); }

} // namespace plova
