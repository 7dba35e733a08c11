/*
 * Turns profile text into a shape and up to three numbers, m_a, m_b and m_c, whose meaning depends
 * on the shape, and evaluates them per report. parse matches the first colon-separated part
 * against the shape names, or reads the whole text as one number, then checks how many numbers
 * follow. next computes the value from the elapsed seconds; only Drift keeps state between calls
 * (m_walk), so two calls at the same time give different drift values.
 */
#include "ValueProfile.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace plova::sim {

namespace {

// required and optional count the numbers after the shape name.
struct ShapeSyntax
{
    const char *name;
    ValueProfile::Shape shape;
    int required;
    int optional;
};

constexpr ShapeSyntax kShapes[] = {
    {"steady", ValueProfile::Shape::Steady, 1, 0}, {"drift", ValueProfile::Shape::Drift, 1, 1},
    {"sine", ValueProfile::Shape::Sine, 2, 1},     {"step", ValueProfile::Shape::Step, 3, 0},
    {"ramp", ValueProfile::Shape::Ramp, 2, 1},
};

constexpr double kDefaultDriftSpan = 2;
constexpr double kDefaultSinePeriod = 60;
// A drift moves at most this share of its span per report, so it wanders
// slowly from one end to the other.
constexpr double kDriftStepShare = 0.05;

} // namespace

ValueProfile ValueProfile::steady(double value)
{
    ValueProfile profile;
    profile.m_a = value;
    return profile;
}

ValueProfile ValueProfile::drift(double base, double span)
{
    ValueProfile profile;
    profile.m_shape = Shape::Drift;
    profile.m_a = base;
    profile.m_b = span;
    return profile;
}

std::optional<ValueProfile> ValueProfile::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    QList<double> numbers;
    const ShapeSyntax *syntax = nullptr;
    // Index of the first numeric part: 1 skips the shape name, 0 when the text is a bare number.
    int first = 1;
    for (const ShapeSyntax &candidate : kShapes) {
        if (parts.front().compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0)
            syntax = &candidate;
    }
    if (!syntax) {
        static constexpr ShapeSyntax bareNumber{"", Shape::Steady, 1, 0};
        syntax = &bareNumber;
        first = 0;
    }
    for (int i = first; i < parts.size(); ++i) {
        bool ok = false;
        const double value = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        numbers.append(value);
    }
    // "step:1:2" has two numbers where three are required and "drift:1:2:3" has three where at
    // most two are allowed; both are refused.
    if (numbers.size() < syntax->required || numbers.size() > syntax->required + syntax->optional)
        return std::nullopt;

    ValueProfile profile;
    profile.m_shape = syntax->shape;
    // Numbers not given read as 0 here; the branches below replace those that have defaults.
    profile.m_a = numbers.value(0);
    profile.m_b = numbers.value(1);
    profile.m_c = numbers.value(2);
    if (profile.m_shape == Shape::Drift) {
        // The span's sign is dropped, so "drift:25:-3" behaves like "drift:25:3".
        profile.m_b = std::abs(numbers.value(1, kDefaultDriftSpan));
    } else if (profile.m_shape == Shape::Sine) {
        profile.m_c = numbers.value(2, kDefaultSinePeriod);
        // The period divides the time in next, so zero or a negative period is refused.
        if (profile.m_c <= 0)
            return std::nullopt;
    } else if (profile.m_shape == Shape::Ramp) {
        profile.m_hasEnd = numbers.size() == 3;
    }
    return profile;
}

double ValueProfile::next(double seconds, QRandomGenerator &rng)
{
    switch (m_shape) {
    case Shape::Steady:
        return m_a;
    case Shape::Drift: {
        // Each step is uniform in [-0.05 span, 0.05 span): with span 2 the walk moves at most 0.1
        // per call.
        m_walk += (rng.generateDouble() * 2 - 1) * m_b * kDriftStepShare;
        // Reflect at the edges so the walk stays inside base +- span.
        if (m_walk > m_b)
            m_walk = 2 * m_b - m_walk;
        // A step is at most 5% of the span, so one reflection keeps the walk inside: with span 2,
        // a walk of 2.05 becomes 1.95.
        if (m_walk < -m_b)
            m_walk = -2 * m_b - m_walk;
        return m_a + m_walk;
    }
    case Shape::Sine:
        // sine:50:10:40 at 10 s gives 50 + 10 sin(pi/2) = 60.
        return m_a + m_b * std::sin(2 * std::numbers::pi * seconds / m_c);
    case Shape::Step:
        // At exactly AT seconds the value is already AFTER: step:25:35:10 gives 35 at 10 s.
        return seconds < m_c ? m_a : m_b;
    case Shape::Ramp: {
        const double value = m_a + m_b * seconds;
        if (!m_hasEnd)
            return value;
        // A rising ramp is capped from above and a falling one from below: ramp:-18:4:-2 at 60 s
        // gives 222, held at -2; ramp:5:-1:-3 at 100 s gives -3.
        return m_b >= 0 ? std::min(value, m_c) : std::max(value, m_c);
    }
    }
    return m_a;
}

} // namespace plova::sim
