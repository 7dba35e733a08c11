#pragma once

namespace plova {

// Lowest and highest value seen; the start values let the first value
// replace both.
struct Extremes
{
    static constexpr double kLowestStart = 9999;
    static constexpr double kHighestStart = 0;

    double lowest = kLowestStart;
    double highest = kHighestStart;

    void reset() { *this = Extremes(); }
    void include(double value)
    {
        if (lowest > value)
            lowest = value;
        if (highest < value)
            highest = value;
    }
};

} // namespace plova
