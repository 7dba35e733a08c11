#pragma once

#include "platform/AppPaths.h"
#include "registry/TagRegistry.h"
#include "service/ServiceOptions.h"
#include "settings/ActiveReader.h"
#include "settings/AlarmSettings.h"
#include "settings/CentralSettings.h"
#include "settings/MonitorSettings.h"

#include <optional>
#include <variant>

namespace plova {

// What one service runs with, from the settings file: the reader and the
// tags it polls, the alarm settings, and the loop's settings (the defaults,
// with the options the settings file keeps).
struct ServicePlan
{
    ActiveReader reader;
    QList<TagEntry> tags;
    AlarmSettings alarm;
    MonitorSettings monitor;
    CentralSettings central;
};

// The reader the options name (or the reader in use) and its tags; an exit
// with a message for standard error when either is missing.
std::variant<ServicePlan, ServiceExit> planService(const AppPaths &paths, const ServiceOptions &options);

// Creates the data folder and the data log where missing and checks that
// rows can be appended to it; an exit with a message when they cannot.
std::optional<ServiceExit> prepareServiceDataLog(const AppPaths &paths);

// "tcp 127.0.0.1:4001" or "serial /dev/ttyUSB0 115200,n,8,1".
QString linkText(const ActiveReader &reader);

} // namespace plova
