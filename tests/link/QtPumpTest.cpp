/*
 * Checks that QtPump's sleep lets Qt timers fire while it waits and lasts at least the asked
 * milliseconds, and that runPending runs calls queued on the application.
 */
#include "link/QtPump.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace plova {
namespace {

TEST(QtPump, SleepLetsTimersRunAndLastsItsTime)
{
    QtPump pump;
    int fired = 0;
    QTimer::singleShot(5, [&fired] { ++fired; });
    const qint64 start = pump.now();
    pump.sleep(30);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(pump.now() - start, 30);
}

TEST(QtPump, RunPendingRunsWhatWasPosted)
{
    QtPump pump;
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    pump.runPending();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace plova
