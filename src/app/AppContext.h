#pragma once

#include "ActiveReader.h"
#include "AlarmSettings.h"
#include "AppPaths.h"
#include "CentralSettings.h"
#include "MonitorSettings.h"

namespace plova {

class Tone;

// The application-wide values every window shares; one instance, owned by
// main() and passed to the windows by reference.
struct AppContext
{
    AppPaths paths;
    ActiveReader reader;
    MonitorSettings monitor;
    AlarmSettings alarm;
    CentralSettings central;
    Tone *tone = nullptr;
};

} // namespace plova
