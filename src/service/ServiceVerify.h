#pragma once

#include "service/ServiceOptions.h"

namespace plova {

// plova-monitor --verify: the data log's chain checked, its verdict as the
// line to print and the exit status (0 intact, 8 altered, 5 unreadable).
ServiceExit verifyDataLog(const QString &path);

} // namespace plova
