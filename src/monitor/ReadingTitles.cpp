/*
 * Builds the chart titles from the numbers the models keep, formatting each value through
 * chartNumber for its quantity, and only when a window asks for the text.
 */
#include "monitor/ReadingTitles.h"

namespace plova {

QString ExtremesTitle::text() const
{
    return name + QStringLiteral("  Min:") + chartNumber(quantity, extremes.lowest) + QStringLiteral("  Max:")
           + chartNumber(quantity, extremes.highest);
}

QString ReadingTitle::text() const
{
    return name + QLatin1Char(' ') + now.date + QLatin1Char(' ') + now.time + QStringLiteral("   [")
           + chartNumber(quantity, value) + QStringLiteral("]     [") + chartNumber(quantity, extremes.lowest)
           + QStringLiteral("][") + chartNumber(quantity, extremes.highest) + QLatin1Char(']');
}

} // namespace plova
