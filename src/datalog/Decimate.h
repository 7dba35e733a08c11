#pragma once

#include <QList>
#include <QPointF>
#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <vector>

namespace plova {

namespace decimation {

// One point kept for a pixel column, with its position in the line.
struct Kept
{
    std::size_t index = 0;
    QPointF point;
};

struct Slice
{
    bool used = false;
    Kept first, low, high, last;
};

// forEach(visit) calls visit(QPointF) for each of the n points in order; the
// line is read twice and never copied, whatever holds it.
template<typename ForEach>
QList<QPointF> decimateEach(std::size_t n, int columns, ForEach forEach)
{
    QList<QPointF> points;
    if (columns < 1 || n <= std::size_t(columns)) {
        points.reserve(qsizetype(n));
        forEach([&](const QPointF &p) { points.append(p); });
        return points;
    }
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    forEach([&](const QPointF &p) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
    });
    const double width = x1 - x0;
    std::vector<Slice> slices(static_cast<std::size_t>(columns));
    std::size_t i = 0;
    forEach([&](const QPointF &p) {
        const std::size_t c =
            width > 0 ? std::min(std::size_t((p.x() - x0) / width * columns), std::size_t(columns - 1)) : 0;
        Slice &s = slices[c];
        const Kept kept{i++, p};
        if (!s.used) {
            s = Slice{true, kept, kept, kept, kept};
            return;
        }
        if (p.y() < s.low.point.y())
            s.low = kept;
        if (p.y() > s.high.point.y())
            s.high = kept;
        s.last = kept;
    });
    points.reserve(qsizetype(columns) * 4);
    for (const Slice &s : slices) {
        if (!s.used)
            continue;
        std::array<Kept, 4> picked{s.first, s.low, s.high, s.last};
        std::sort(picked.begin(), picked.end(), [](const Kept &a, const Kept &b) { return a.index < b.index; });
        const auto end =
            std::unique(picked.begin(), picked.end(), [](const Kept &a, const Kept &b) { return a.index == b.index; });
        for (auto it = picked.begin(); it != end; ++it)
            points.append(it->point);
    }
    return points;
}

} // namespace decimation

// A line of more points than a chart has pixel columns, thinned to the first,
// lowest, highest and last point of each of `columns` equal slices of the x
// range, so the drawn envelope is the same as with every point. Points are
// kept in their original order; a line that fits is returned whole.
QList<QPointF> decimate(const std::vector<double> &x, const std::vector<double> &y, int columns);

// The same for any sequence of points with size(), begin() and end().
template<typename Points>
QList<QPointF> decimate(const Points &points, int columns)
{
    return decimation::decimateEach(points.size(), columns, [&](auto visit) {
        for (const QPointF p : points)
            visit(p);
    });
}

inline QList<QPointF> decimate(const std::deque<QPointF> &points, int columns)
{
    return decimate<std::deque<QPointF>>(points, columns);
}

} // namespace plova
