#pragma once

#include "monitor/Quantity.h"
#include "settings/MonitorSettings.h"

namespace plova {

// Whether a value of an accepted report is a reading: charted, taken into
// the extremes, titles and axes, compared with the limits and counted. A 0
// marks "no value" (the humidity of a tag without a humidity sensor), so
// only values above 0 count; with sub-zero temperatures on, a temperature
// counts whatever its sign. Every acceptance check goes through here, so
// everything that watches readings sees the same ones.
inline bool countsAsReading(const MonitorSettings &settings, Quantity quantity, double value)
{
    return value > 0 || (settings.subZero && quantity == Quantity::Temperature);
}

} // namespace plova
