#include "PointSeries.h"

namespace plova {

PointSeries::PointSeries(QString name, std::size_t capacity)
    : m_name(std::move(name)),
      m_capacity(capacity)
{
}

void PointSeries::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    ++m_revision;
}

void PointSeries::append(double x, double y)
{
    if (m_capacity != 0 && m_points.size() >= m_capacity)
        m_points.pop_front();
    m_points.emplace_back(x, y);
    ++m_revision;
}

void PointSeries::removeFirst()
{
    if (m_points.empty())
        return;
    m_points.pop_front();
    ++m_revision;
}

void PointSeries::clear()
{
    if (m_points.empty())
        return;
    m_points.clear();
    ++m_revision;
}

} // namespace plova
