#pragma once

#include <QRect>

namespace plova {

enum class MainWindowState { Normal, Maximised, Minimised };

// Where the main window and a tag chart window go when the operator opens the
// chart window from the grid. Rectangles are outer window rectangles.
struct TagChartPlacement
{
    QRect main;
    QRect chart;
    bool restoreMain = false; // the main window leaves the maximised state
};

// screen: the screen's rectangle; main: the main window's outer rectangle.
TagChartPlacement placeTagChartWindow(const QRect &screen, const QRect &main, MainWindowState state);

} // namespace plova
