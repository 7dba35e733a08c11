/*
 * The children are forked one after another but all block on a shared pipe until the parent closes
 * its write end, which makes every read() return end-of-file at once and releases them together.
 * The parent then reaps each child in fork order and maps its exit status, or -1.
 */
#include "support/ForkedTogether.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plova::test {

std::vector<int> forkedTogether(int count, const std::function<int(int)> &body)
{
    int start[2];
    if (::pipe(start) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go;
            // Blocks until the parent closes its end: all start at once.
            if (::read(start[0], &go, 1) != 0)
                _exit(2);
            // _exit skips the atexit handlers and the test framework's teardown copied from the
            // parent.
            _exit(body(i));
        }
        // A child that failed to fork is reported but not added, so the result is then shorter
        // than count.
        EXPECT_GE(child, 0) << "fork failed";
        if (child > 0)
            children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    std::vector<int> statuses;
    for (const pid_t child : children) {
        int status = 0;
        // Killed or stopped by a signal, or not reaped, gives -1.
        const bool exited = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
        statuses.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

} // namespace plova::test
