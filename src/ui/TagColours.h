#pragma once

#include <QColor>

namespace plova {

// The colour of the index-th tag's line in a chart of many tags: the first
// fifty are as far apart from each other as can be and keep away from the
// limit lines' red and blue (and from the white background); later tags
// take the same colours again.
QColor tagLineColour(int index);

// How many distinct colours tagLineColour gives before it repeats.
int tagLineColourCount();

} // namespace plova
