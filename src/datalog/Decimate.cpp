/*
 * Pairs x and y by index, ignoring the longer vector's extra values, and thins them through
 * decimateEach.
 */
#include "datalog/Decimate.h"

namespace plova {

QList<QPointF> decimate(const std::vector<double> &x, const std::vector<double> &y, int columns)
{
    const std::size_t n = std::min(x.size(), y.size());
    return decimation::decimateEach(n, columns, [&](auto visit) {
        for (std::size_t i = 0; i < n; ++i)
            visit(QPointF(x[i], y[i]));
    });
}

} // namespace plova
