/*
 * Works out where chart windows go. placeTagChartWindow chooses between halving the screen for a
 * maximised main window, centring main and chart side by side when there is room, and otherwise
 * leaving the main window where it is. placeAlarmedTagChart finds a free cascade position in the
 * wider part of the screen beside keepClear.
 */
#include "ui/TagChartPlacement.h"

#include <algorithm>

namespace plova {

namespace {

constexpr int kChartWidth = 620;
// Room a normal main window needs beside it for the chart to fit.
constexpr int kSideBySideMargin = 780;

} // namespace

TagChartPlacement placeTagChartWindow(const QRect &screen, const QRect &main, MainWindowState state)
{
    const int w = screen.width();
    const int h = screen.height();
    const QPoint origin = screen.topLeft();
    TagChartPlacement p;

    if (state == MainWindowState::Maximised) {
        // Main and chart each take half the width less 10 pixels. For example, on a 1920 x 1080
        // screen each is 950 x 1030, main at x 10 (960 - 950), chart at x 960.
        const QSize size((w - 20) / 2, h - 50);
        p.restoreMain = true;
        p.main = QRect(origin + QPoint(w / 2 - (size.width() * 2) / 2, 5), size);
        p.chart = QRect(QPoint(p.main.right() + 1, p.main.top()), size);
        return p;
    }

    const QSize chartSize(kChartWidth, main.height());
    // The pair is centred. For example, a 1920 x 1080 screen with an 800 x 600 main window gives
    // left 960 - 710 = 250, top 540 - 300 = 240, and the chart at x 1050.
    if (state == MainWindowState::Normal && w >= main.width() + kSideBySideMargin) {
        p.main =
            QRect(origin + QPoint(w / 2 - (main.width() + kChartWidth) / 2, h / 2 - main.height() / 2), main.size());
        p.chart = QRect(QPoint(p.main.right() + 1, p.main.top()), chartSize);
        return p;
    }

    p.main = main;
    // The main window stays where it is. The chart's left edge sits a main-window width plus 10
    // pixels in from the screen's right edge, 10 pixels below the main window's top.
    p.chart = QRect(QPoint(origin.x() + w - main.width() - 10, main.top() + 10), chartSize);
    return p;
}

QRect placeAlarmedTagChart(const QRect &screen, const QRect &keepClear, const QSize &size, const QList<QPoint> &taken)
{
    QRect free = screen;
    bool fromRight = false;
    if (keepClear.intersects(screen)) {
        const int leftWidth = keepClear.left() - screen.left();
        const int rightWidth = screen.right() - keepClear.right();
        // A tie goes to the left part.
        fromRight = rightWidth > leftWidth;
        if (fromRight)
            free.setLeft(keepClear.right() + 1);
        else
            free.setRight(keepClear.left() - 1);
    }
    const QSize fitted = size.boundedTo(free.size());
    // room is the slack in the tighter direction. For example, a free part of 900 x 1000 and a
    // size of 620 x 600 give min(280, 400) = 280, so 280 / 32 + 1 = 9 steps.
    const int room = std::max(0, std::min(free.width() - fitted.width(), free.height() - fitted.height()));
    const int steps = room / kAlarmCascadeStep + 1;

    const auto at = [&](int step) {
        const int offset = step * kAlarmCascadeStep;
        const int left = fromRight ? free.right() + 1 - fitted.width() - offset : free.left() + offset;
        return QRect(QPoint(left, free.top() + offset), fitted);
    };
    for (int step = 0; step < steps; ++step)
        if (!taken.contains(at(step).topLeft()))
            return at(step);
    // When every step is taken, the count of windows up picks the step: 9 steps with 10 taken
    // gives step 1.
    return at(int(taken.size()) % steps);
}

} // namespace plova
