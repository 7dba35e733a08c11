/*
 * Runs one blocking call on a worker thread while a nested event loop keeps the window's events
 * flowing, and shows a moving bar with Cancel meanwhile. busyChanged is emitted before and after
 * the call so the owner can freeze its inputs. Cancel invokes the cancel function given to run;
 * the button disables itself, so one press calls it at most once.
 */
#include "ui/CentralWait.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace plova {

CentralWait::CentralWait(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlCentralWait"));
    auto *label = new QLabel(text);
    m_bar = new QProgressBar;
    // A range of 0 to 0 makes the bar move without showing progress.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(120);
    m_bar->setAccessibleName(text);
    btnCancelWait = new QPushButton(QStringLiteral("Cancel"));
    btnCancelWait->setObjectName(QStringLiteral("btnCancelWait"));
    connect(btnCancelWait, &QPushButton::clicked, this, &CentralWait::btnCancelWaitClick);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_bar);
    layout->addWidget(btnCancelWait);
    hide();
}

void CentralWait::run(const std::function<void()> &call, const std::function<void()> &cancel)
{
    // The nested loop still delivers clicks, so a second run while one is busy returns at once
    // without running its call.
    if (m_busy)
        return;
    m_busy = true;
    m_cancel = cancel;
    btnCancelWait->setEnabled(true);
    emit busyChanged(true);
    show();
    QEventLoop loop;
    QThread *thread = QThread::create(call);
    // Queued, so quit reaches the loop through this thread's queue and still ends it when the
    // thread finishes before exec() starts.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // Every wait of the call is bounded, so this loop ends.
    loop.exec();
    // The thread is waited for before deletion, so it has fully stopped when it is freed.
    thread->wait();
    delete thread;
    hide();
    m_cancel = nullptr;
    m_busy = false;
    emit busyChanged(false);
}

CentralRunner CentralWait::runner()
{
    return [this](const std::function<void()> &call, const std::function<void()> &cancel) { run(call, cancel); };
}

void CentralWait::btnCancelWaitClick()
{
    if (!m_cancel)
        return;
    // Disabled so a second press cannot call cancel again; the next run enables it.
    btnCancelWait->setEnabled(false);
    m_cancel();
}

} // namespace plova
