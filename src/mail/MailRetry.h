#pragma once

#include <QtGlobal>
#include <algorithm>

namespace plova {

// How long a message that failed waits before its next attempt: doubling
// from kFirstRetryMs up to kLongestRetryMs; a message still not sent
// kGiveUpAfterMs after it was queued is given up.
struct MailRetry
{
    static constexpr qint64 kFirstRetryMs = 30 * 1000;
    static constexpr qint64 kLongestRetryMs = 30 * 60 * 1000;
    static constexpr qint64 kGiveUpAfterMs = 24 * 60 * 60 * 1000;

    // After the attempts-th failure (1 for the first).
    static constexpr qint64 delayMs(int attempts)
    {
        qint64 delay = kFirstRetryMs;
        for (int i = 1; i < attempts && delay < kLongestRetryMs; ++i)
            delay *= 2;
        return std::min(delay, kLongestRetryMs);
    }
    static constexpr bool givesUp(qint64 createdMs, qint64 nowMs) { return nowMs - createdMs >= kGiveUpAfterMs; }
};

} // namespace plova
