#include "Decimate.h"

#include <algorithm>
#include <array>

namespace plova {
namespace {

constexpr std::size_t kNone = std::size_t(-1);

// Indices of the points kept for one pixel column.
struct Slice
{
    std::size_t first = kNone, low = kNone, high = kNone, last = kNone;
};

// Works on whatever storage the caller holds, so neither the live charts'
// deque nor the viewer's column arrays is copied before thinning.
template<typename PointAt>
QList<QPointF> decimateAt(std::size_t n, int columns, PointAt pointAt)
{
    QList<QPointF> points;
    if (columns < 1 || n <= std::size_t(columns)) {
        points.reserve(qsizetype(n));
        for (std::size_t i = 0; i < n; ++i)
            points.append(pointAt(i));
        return points;
    }
    double x0 = pointAt(0).x(), x1 = x0;
    for (std::size_t i = 1; i < n; ++i) {
        x0 = std::min(x0, pointAt(i).x());
        x1 = std::max(x1, pointAt(i).x());
    }
    const double width = x1 - x0;
    std::vector<Slice> slices(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = pointAt(i);
        const std::size_t c =
            width > 0 ? std::min(std::size_t((p.x() - x0) / width * columns), std::size_t(columns - 1)) : 0;
        Slice &s = slices[c];
        if (s.first == kNone) {
            s = {i, i, i, i};
            continue;
        }
        if (p.y() < pointAt(s.low).y())
            s.low = i;
        if (p.y() > pointAt(s.high).y())
            s.high = i;
        s.last = i;
    }
    points.reserve(qsizetype(columns) * 4);
    for (const Slice &s : slices) {
        if (s.first == kNone)
            continue;
        std::array<std::size_t, 4> picked{s.first, s.low, s.high, s.last};
        std::sort(picked.begin(), picked.end());
        const auto end = std::unique(picked.begin(), picked.end());
        for (auto it = picked.begin(); it != end; ++it)
            points.append(pointAt(*it));
    }
    return points;
}

} // namespace

QList<QPointF> decimate(const std::vector<double> &x, const std::vector<double> &y, int columns)
{
    return decimateAt(std::min(x.size(), y.size()), columns, [&](std::size_t i) { return QPointF(x[i], y[i]); });
}

QList<QPointF> decimate(const std::deque<QPointF> &points, int columns)
{
    return decimateAt(points.size(), columns, [&](std::size_t i) { return points[i]; });
}

} // namespace plova
