#include "PointSeries.h"

#include <algorithm>
#include <array>

namespace plova {

PointSeries::PointSeries(QString name, std::size_t capacity)
    : m_name(std::move(name)), m_capacity(capacity)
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

QList<QPointF> Decimate(const std::deque<QPointF> &points, int pixelColumns)
{
    const std::size_t count = points.size();
    QList<QPointF> out;
    if (pixelColumns < 1 || count <= std::size_t(pixelColumns)) {
        out.reserve(qsizetype(count));
        out.append(QList<QPointF>(points.begin(), points.end()));
        return out;
    }
    const double left = points.front().x();
    const double span = points.back().x() - left;
    const auto columnOf = [&](const QPointF &point) {
        return span > 0 ? std::min(pixelColumns - 1, int((point.x() - left) / span * pixelColumns)) : 0;
    };
    out.reserve(qsizetype(pixelColumns) * 4);

    std::size_t first = 0;
    while (first < count) {
        // Every point whose x falls into the same pixel column as `first`.
        const int column = columnOf(points[first]);
        std::size_t last = first, lowest = first, highest = first;
        for (std::size_t i = first + 1; i < count; ++i) {
            if (columnOf(points[i]) != column)
                break;
            last = i;
            if (points[i].y() < points[lowest].y())
                lowest = i;
            if (points[i].y() > points[highest].y())
                highest = i;
        }
        std::array<std::size_t, 4> picks{first, std::min(lowest, highest), std::max(lowest, highest), last};
        std::size_t previous = count;
        for (std::size_t index : picks) {
            if (index != previous)
                out.append(points[index]);
            previous = index;
        }
        first = last + 1;
    }
    return out;
}

} // namespace plova
