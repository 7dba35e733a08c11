#pragma once

#include <QList>
#include <QPointF>
#include <deque>
#include <vector>

namespace plova {

// A line of more points than a chart has pixel columns, thinned to the first,
// lowest, highest and last point of each of `columns` equal slices of the x
// range, so the drawn envelope is the same as with every point. Points are
// kept in their original order; a line that fits is returned whole.
QList<QPointF> decimate(const std::vector<double> &x, const std::vector<double> &y, int columns);
QList<QPointF> decimate(const std::deque<QPointF> &points, int columns);

} // namespace plova
