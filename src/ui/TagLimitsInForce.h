#pragma once

#include "datalog/RangeStatistics.h"
#include "monitor/Quantity.h"

class QString;

namespace plova {

struct AppContext;

// The limits a tag's readings are judged against as things stand: its own
// from the settings file, else the main window's limit bars.
LimitPair limitPairInForce(const AppContext &context, const QString &uid, Quantity quantity);
// Which values count and which spans are gaps as things stand: the
// "Sub-zero temperatures" option and the gap setting.
CountingRules countingRulesInForce(const AppContext &context);

} // namespace plova
