#pragma once

#include "monitor/ChartText.h"
#include "settings/MonitorSettings.h"

namespace plova {

// The two measured quantities; each has its own chart, limits and alarms.
enum class Quantity { Temperature, Humidity };
enum class LimitSide { Low, High };

inline constexpr Quantity kQuantities[] = {Quantity::Temperature, Quantity::Humidity};
inline constexpr LimitSide kLimitSides[] = {LimitSide::Low, LimitSide::High};

struct Limits
{
    int low;
    int high;
};

inline Limits limitsOf(const MonitorSettings &settings, Quantity quantity)
{
    return quantity == Quantity::Temperature ? Limits{settings.temperatureLow, settings.temperatureHigh}
                                             : Limits{settings.humidityLow, settings.humidityHigh};
}

inline int limitOf(const Limits &limits, LimitSide side) { return side == LimitSide::Low ? limits.low : limits.high; }

// A value below the low limit or above the high one: the one test every
// alarm of the program makes.
inline bool beyondLimit(LimitSide side, double value, double limit)
{
    return side == LimitSide::Low ? limit > value : value > limit;
}

// "00.00" for temperatures, "00.00%" for humidities.
inline QString chartNumber(Quantity quantity, double value)
{
    return quantity == Quantity::Temperature ? fixedTwo(value) : fixedTwoPercent(value);
}

} // namespace plova
