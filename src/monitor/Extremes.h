#pragma once

namespace plova {

// Lowest and highest value seen. Until a value arrives they hold the start
// values; the first value replaces both, whatever its sign.
struct Extremes
{
    static constexpr double kLowestStart = 9999;
    static constexpr double kHighestStart = 0;

    double lowest = kLowestStart;
    double highest = kHighestStart;
    bool seen = false;

    void reset() { *this = Extremes(); }
    bool operator==(const Extremes &) const = default;
    void include(double value)
    {
        if (!seen) {
            seen = true;
            lowest = highest = value;
            return;
        }
        if (lowest > value)
            lowest = value;
        if (highest < value)
            highest = value;
    }
};

} // namespace plova
