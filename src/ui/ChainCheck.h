#pragma once

#include "datalog/LogChain.h"

#include <QString>

namespace plova {

// Walks the data log's chain on a thread of its own and returns once done,
// the caller's events flowing meanwhile: a large log takes seconds, and the
// monitoring loop must not wait for it.
ChainVerdict verifyChainKeepingEventsFlowing(const QString &dataLogPath);

} // namespace plova
