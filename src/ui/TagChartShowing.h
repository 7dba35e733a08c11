#pragma once

class QRect;
class QWidget;

namespace plova {

class TagChartWindow;

// Shows a tag's chart window beside the main window, which makes room for
// it, and gives it the focus: the operator asked for it.
void showBesideMainWindow(QWidget &mainWindow, QWidget &chart);

// Brings up a tag's chart window for an alarm without taking the focus. One
// not up yet goes clear of commandColumn (the main window's command column
// on the screen, empty when it is not there) and of the chart windows
// already up; one that is up stays where the operator may have put it.
void showForAlarm(QWidget &mainWindow, const QRect &commandColumn, TagChartWindow &chart);

} // namespace plova
