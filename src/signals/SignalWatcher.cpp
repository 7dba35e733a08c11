/*
 * Turns SIGINT and SIGTERM into the caught() signal. The handler writes the signal number as one
 * byte to one end of a socket pair, and a QSocketNotifier on the other end wakes the event loop,
 * which reads the byte and emits caught(). The pair is kept at file scope so that the handler can
 * reach it without an object.
 */
#include "signals/SignalWatcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plova {

namespace {

int g_pipe[2] = {-1, -1};

void onSignal(int number)
{
    // write() may change errno, so the handler restores errno for the code it interrupted.
    const int saved = errno;
    // SIGINT and SIGTERM both fit in one byte.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    // When this fails, or either sigaction fails, no notifier is made and ok() reports false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalWatcher::onReadable);
}

SignalWatcher::~SignalWatcher()
{
    // The default handlers are restored before the sockets close, so no handler writes to a closed
    // descriptor. The notifier is dropped before the descriptor it watches is closed.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalWatcher::onReadable()
{
    unsigned char byte = 0;
    // One byte is read for each activation. The notifier fires again while more bytes are waiting,
    // so each signal in the buffer is emitted in turn.
    if (::read(g_pipe[1], &byte, 1) == 1)
        emit caught(byte);
}

} // namespace plova
