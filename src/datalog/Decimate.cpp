#include "Decimate.h"

#include <algorithm>
#include <array>

namespace plova {

QList<QPointF> Decimate(const std::vector<double> &x, const std::vector<double> &y, int columns)
{
    const size_t n = std::min(x.size(), y.size());
    QList<QPointF> points;
    if (columns < 1 || n <= size_t(columns) * 4) {
        points.reserve(qsizetype(n));
        for (size_t i = 0; i < n; ++i)
            points.append(QPointF(x[i], y[i]));
        return points;
    }
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.begin() + qsizetype(n));
    const double x0 = *lowest, width = *highest - *lowest;
    constexpr size_t kNone = size_t(-1);
    struct Slice
    {
        size_t first = kNone, low = kNone, high = kNone, last = kNone;
    };
    std::vector<Slice> slices(static_cast<size_t>(columns));
    for (size_t i = 0; i < n; ++i) {
        const size_t c = width > 0 ? std::min(size_t((x[i] - x0) / width * columns), size_t(columns - 1)) : 0;
        Slice &s = slices[c];
        if (s.first == kNone) {
            s = {i, i, i, i};
            continue;
        }
        if (y[i] < y[s.low])
            s.low = i;
        if (y[i] > y[s.high])
            s.high = i;
        s.last = i;
    }
    points.reserve(qsizetype(columns) * 4);
    for (const Slice &s : slices) {
        if (s.first == kNone)
            continue;
        std::array<size_t, 4> picked{s.first, s.low, s.high, s.last};
        std::sort(picked.begin(), picked.end());
        const auto end = std::unique(picked.begin(), picked.end());
        for (auto it = picked.begin(); it != end; ++it)
            points.append(QPointF(x[*it], y[*it]));
    }
    return points;
}

} // namespace plova
