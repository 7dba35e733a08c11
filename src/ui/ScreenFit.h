#pragma once

#include <QRect>

class QWidget;

namespace plova {

// The outer rectangle a window wanting wanted gets inside available: no
// larger than it, and moved (not shrunk further) until it lies inside.
QRect fitInside(const QRect &wanted, const QRect &available);

// Shrinks and moves a top-level window so that its frame lies inside the
// available area of its screen (high scaling makes a screen small).
void keepOnScreen(QWidget *window);

} // namespace plova
