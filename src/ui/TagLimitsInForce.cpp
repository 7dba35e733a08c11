/*
 * Works out, on each call, the limits and counting rules now in force, from the settings file and
 * the context's monitor settings.
 */
#include "ui/TagLimitsInForce.h"

#include "monitor/AppliedLimits.h"
#include "settings/AppContext.h"
#include "settings/TagLimitStore.h"

namespace plova {

LimitPair limitPairInForce(const AppContext &context, const QString &uid, Quantity quantity)
{
    const std::optional<TagLimits> own = TagLimitStore(IniFile(context.paths.settingsFile)).get(uid);
    const AppliedLimits limits = appliedLimits(context.monitor, own, quantity);
    return {limits.low, limits.high};
}

CountingRules countingRulesInForce(const AppContext &context)
{
    // gapMinutes is widened to 64 bits before it becomes milliseconds; 90 minutes gives 5 400 000
    // ms.
    return {context.monitor.subZero, qint64(context.monitor.gapMinutes) * 60000};
}

} // namespace plova
