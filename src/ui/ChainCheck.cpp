/*
 * Runs verifyChain on a worker thread and spins a local event loop until the thread finishes, then
 * returns its verdict.
 */
#include "ui/ChainCheck.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace plova {

ChainVerdict verifyChainKeepingEventsFlowing(const QString &dataLogPath)
{
    ChainVerdict verdict;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(
        QThread::create([&verdict, dataLogPath] { verdict = verifyChain(dataLogPath); }));
    // Queued, so quit is delivered through this thread's loop even when the thread finishes before
    // exec() starts.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
    return verdict;
}

} // namespace plova
