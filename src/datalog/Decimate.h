#pragma once

#include <QList>
#include <QPointF>
#include <vector>

namespace plova {

// A line of many more points than a chart has pixel columns, thinned to the
// first, lowest, highest and last point of each of `columns` equal slices of
// the x range, so the drawn envelope is the same as with every point.
// Points are kept in their original order; a short line is returned whole.
QList<QPointF> Decimate(const std::vector<double> &x, const std::vector<double> &y, int columns);

} // namespace plova
