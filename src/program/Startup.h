#pragma once

#include "platform/AppPaths.h"

namespace plova {

// Builds the file locations from the per-user documents folder and prepares
// the data folder. Never fails: without a data folder the program runs
// without stored readers, tags and readings.
AppPaths runStartup();

// Creates the data folder with any missing parents, then the data log when it
// does not exist, and its alarm journal table when missing. Failures are
// swallowed.
void prepareDataFolder(const AppPaths &paths);

} // namespace plova
