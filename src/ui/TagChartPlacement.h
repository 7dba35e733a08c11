#pragma once

#include <QList>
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

// How far each further alarmed chart window sits from the one before, down
// and across: its title bar stays in view.
constexpr int kAlarmCascadeStep = 32;

// The outer rectangle of a tag chart window that an alarm brings up: in the
// wider part of the screen beside keepClear (the main window's command
// column, empty when it is not on the screen), cascading from that part's top
// corner away from keepClear, at the first step no rectangle of taken starts
// at (the chart windows already up). size is shrunk to fit that part; when
// every step is taken the cascade starts over.
QRect placeAlarmedTagChart(const QRect &screen, const QRect &keepClear, const QSize &size, const QList<QPoint> &taken);

} // namespace plova
