#include "ui/TagChartShowing.h"

#include "ui/TagChartPlacement.h"
#include "ui/TagChartWindow.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace plova {

namespace {

MainWindowState stateOf(const QWidget &window)
{
    if (window.isMinimized())
        return MainWindowState::Minimised;
    if (window.isMaximized())
        return MainWindowState::Maximised;
    return MainWindowState::Normal;
}

// Gives a top-level window an outer rectangle; the client size is what Qt
// resizes, so the frame's margins come off first. A window never shown has
// no frame yet: it will get one like that of like.
void setOuterGeometry(QWidget &window, const QRect &outer, const QWidget &like)
{
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    if (frame.isNull())
        frame = like.frameGeometry().size() - like.geometry().size();
    window.resize(outer.size() - frame);
    window.move(outer.topLeft());
}

// Where the tag chart windows that are up start, so that another one goes
// elsewhere.
QList<QPoint> chartWindowCorners()
{
    QList<QPoint> corners;
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<const TagChartWindow *>(window) && window->isVisible())
            corners.append(window->frameGeometry().topLeft());
    return corners;
}

} // namespace

void showBesideMainWindow(QWidget &mainWindow, QWidget &chart)
{
    const QScreen *screen = mainWindow.screen();
    if (!screen)
        return;
    const TagChartPlacement place =
        placeTagChartWindow(screen->availableGeometry(), mainWindow.frameGeometry(), stateOf(mainWindow));
    if (place.restoreMain)
        mainWindow.showNormal();
    setOuterGeometry(mainWindow, place.main, mainWindow);
    setOuterGeometry(chart, place.chart, mainWindow);
    chart.show();
    chart.raise();
    chart.activateWindow();
}

void showForAlarm(QWidget &mainWindow, const QRect &commandColumn, TagChartWindow &chart)
{
    const QScreen *screen = mainWindow.screen();
    if (!screen)
        return;
    // One that is up stays where the operator may have put it.
    if (!chart.isVisible())
        setOuterGeometry(chart,
                         placeAlarmedTagChart(screen->availableGeometry(), commandColumn, TagChartWindow::kAlarmedSize,
                                              chartWindowCorners()),
                         mainWindow);
    chart.comeForward();
}

} // namespace plova
