#pragma once

#include "monitor/Quantity.h"
#include "settings/MonitorSettings.h"
#include "settings/TagLimits.h"

#include <optional>

namespace plova {

// The two limits a tag's values of one quantity are judged against: the
// tag's own where it has limits of its own (a side it leaves unset raises
// nothing), else the main window's limit bars.
struct AppliedLimits
{
    std::optional<double> low;
    std::optional<double> high;

    const std::optional<double> &of(LimitSide side) const { return side == LimitSide::Low ? low : high; }
    bool operator==(const AppliedLimits &) const = default;
};

AppliedLimits appliedLimits(const MonitorSettings &bars, const std::optional<TagLimits> &own, Quantity quantity);

// The limits as one stored TagLimits value, the bars' when the tag has none of its own.
TagLimits limitsInForce(const MonitorSettings &bars, const std::optional<TagLimits> &own);

// The side whose limit the value is beyond, if any.
std::optional<LimitSide> sideBeyond(const AppliedLimits &limits, double value);

} // namespace plova
