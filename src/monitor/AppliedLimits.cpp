/*
 * Resolves which limits judge a tag, either its own or the main window's bars, and which side a
 * value lies beyond.
 */
#include "monitor/AppliedLimits.h"

namespace plova {

TagLimits limitsInForce(const MonitorSettings &bars, const std::optional<TagLimits> &own)
{
    // Own limits with no side set fall back to the bars. Own limits with only one side set keep
    // the other side unset, so that side raises nothing.
    if (own && own->hasAnyLimit())
        return *own;
    TagLimits limits;
    limits.temperatureLow = bars.temperatureLow;
    limits.temperatureHigh = bars.temperatureHigh;
    limits.humidityLow = bars.humidityLow;
    limits.humidityHigh = bars.humidityHigh;
    return limits;
}

AppliedLimits appliedLimits(const MonitorSettings &bars, const std::optional<TagLimits> &own, Quantity quantity)
{
    const TagLimits limits = limitsInForce(bars, own);
    return quantity == Quantity::Temperature ? AppliedLimits{limits.temperatureLow, limits.temperatureHigh}
                                             : AppliedLimits{limits.humidityLow, limits.humidityHigh};
}

std::optional<LimitSide> sideBeyond(const AppliedLimits &limits, double value)
{
    // Sides are checked in kLimitSides order and the first hit is returned. Unset limits are
    // skipped.
    for (LimitSide side : kLimitSides)
        if (const std::optional<double> &limit = limits.of(side); limit && beyondLimit(side, value, *limit))
            return side;
    return std::nullopt;
}

} // namespace plova
