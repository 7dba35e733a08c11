#pragma once

#include "platform/AppPaths.h"
#include "settings/ActiveReader.h"
#include "settings/AlarmSettings.h"
#include "settings/CentralSettings.h"
#include "settings/MonitorSettings.h"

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
    // Which program makes the changes the audit trail records.
    QString program = QStringLiteral("plova");
};

} // namespace plova
