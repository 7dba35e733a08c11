/*
 * Holds a chart's axis, limit lines and owned value lines. m_revision is bumped on every change a
 * renderer must redraw, and m_layoutRevision only when lines are added or removed.
 */
#include "monitor/ChartModel.h"

#include <algorithm>

namespace plova {

// The limit lines share the bound given for the value lines.
ChartModel::ChartModel(std::size_t capacity)
    : m_capacity(capacity),
      m_limitLow(QStringLiteral("Min"), capacity),
      m_limitHigh(QStringLiteral("Max"), capacity)
{
    m_limitLow.setTitle(QStringLiteral("Min"));
    m_limitHigh.setTitle(QStringLiteral("Max"));
}

void ChartModel::setAxisRange(double min, double max)
{
    // Setting an unchanged range leaves both revisions untouched.
    if (min == m_axisMin && max == m_axisMax)
        return;
    m_axisMin = min;
    m_axisMax = max;
    ++m_revision;
}

PointSeries &ChartModel::addSeries(const QString &name, const QString &title)
{
    // Kept through unique_ptr, so the returned reference stays valid while other lines are added
    // or removed.
    m_series.push_back(std::make_unique<PointSeries>(name, m_capacity));
    m_series.back()->setTitle(title);
    ++m_layoutRevision;
    ++m_revision;
    return *m_series.back();
}

void ChartModel::removeSeries(const PointSeries &series)
{
    // Matched by address; a series this chart does not own is ignored.
    const auto it =
        std::find_if(m_series.begin(), m_series.end(), [&](const auto &owned) { return owned.get() == &series; });
    if (it == m_series.end())
        return;
    m_series.erase(it);
    ++m_layoutRevision;
    ++m_revision;
}

void ChartModel::removeAllSeries()
{
    if (m_series.empty())
        return;
    m_series.clear();
    ++m_layoutRevision;
    ++m_revision;
}

} // namespace plova
