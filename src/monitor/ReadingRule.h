#pragma once

#include "datalog/ReadingRule.h"
#include "monitor/Quantity.h"
#include "settings/MonitorSettings.h"

namespace plova {

// The rule of datalog/ReadingRule.h for a quantity under the live settings.
// Every acceptance check goes through here, so everything that watches
// readings sees the same ones.
inline bool countsAsReading(const MonitorSettings &settings, Quantity quantity, double value)
{
    return quantity == Quantity::Temperature ? countsAsTemperature(value, settings.subZero) : countsAsHumidity(value);
}

} // namespace plova
