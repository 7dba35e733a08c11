#pragma once

#include <functional>
#include <vector>

namespace plova::test {

// Runs body(0) .. body(count - 1) in as many forked processes, released at
// the same moment so they race for real, and waits for them all. Each
// process exits with what its body returns; the result holds the exit
// statuses in order, -1 for a process that did not exit by itself.
std::vector<int> forkedTogether(int count, const std::function<int(int)> &body);

} // namespace plova::test
