#include "TagChartPlacement.h"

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
        const QSize size((w - 20) / 2, h - 50);
        p.restoreMain = true;
        p.main = QRect(origin + QPoint(w / 2 - (size.width() * 2) / 2, 5), size);
        p.chart = QRect(QPoint(p.main.right() + 1, p.main.top()), size);
        return p;
    }

    const QSize chartSize(kChartWidth, main.height());
    if (state == MainWindowState::Normal && w >= main.width() + kSideBySideMargin) {
        p.main =
            QRect(origin + QPoint(w / 2 - (main.width() + kChartWidth) / 2, h / 2 - main.height() / 2), main.size());
        p.chart = QRect(QPoint(p.main.right() + 1, p.main.top()), chartSize);
        return p;
    }

    p.main = main;
    p.chart = QRect(QPoint(origin.x() + w - main.width() - 10, main.top() + 10), chartSize);
    return p;
}

} // namespace plova
