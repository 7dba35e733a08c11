#pragma once

#include <QRandomGenerator>
#include <QString>
#include <optional>

namespace plova::sim {

// How one measured value of a virtual tag moves over time.
//   steady:V  or  V          always V
//   drift:BASE[:SPAN]        random walk around BASE, never further than SPAN (default 2)
//   sine:MID:AMP[:PERIOD]    MID + AMP * sin(2 pi t / PERIOD), PERIOD in seconds (default 60)
//   step:BEFORE:AFTER:AT     BEFORE until AT seconds after start, AFTER from then on
//   ramp:START:PER_SECOND[:END]  START + PER_SECOND * t, held at END once it gets there
class ValueProfile
{
public:
    enum class Shape { Steady, Drift, Sine, Step, Ramp };

    static std::optional<ValueProfile> parse(const QString &text);
    static ValueProfile steady(double value);
    static ValueProfile drift(double base, double span);

    // The value at `seconds` after start; a drift takes one step per call.
    double next(double seconds, QRandomGenerator &rng);

    Shape shape() const { return m_shape; }

private:
    Shape m_shape = Shape::Steady;
    double m_a = 0;
    double m_b = 0;
    double m_c = 0;
    bool m_hasEnd = false;
    double m_walk = 0;
};

} // namespace plova::sim
