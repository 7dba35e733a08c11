/*
 * Geometry helpers that fit a top-level window's frame inside the available area of its screen,
 * first shrinking the size and then moving the corner.
 */
#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace plova {

QRect fitInside(const QRect &wanted, const QRect &available)
{
    const QSize size = wanted.size().boundedTo(available.size());
    // right() + 1 is the exclusive edge. boundedTo keeps the upper bound at or above the lower
    // one, as std::clamp needs. For example, with an available range of 0 to 1919, a width of 800
    // and a wanted left of 1500, the upper bound is 1120, so left becomes 1120.
    const int left = std::clamp(wanted.left(), available.left(), available.right() + 1 - size.width());
    const int top = std::clamp(wanted.top(), available.top(), available.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

void keepOnScreen(QWidget *window)
{
    // Without a screen of its own, the window is fitted to the primary screen. With no screen at
    // all, nothing is done.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outer = window->frameGeometry();
    const QRect fitted = fitInside(outer, screen->availableGeometry());
    if (fitted == outer)
        return;
    // Qt resizes the client area; the frame's margins come off first.
    const QSize frame = outer.size() - window->geometry().size();
    window->resize(fitted.size() - frame);
    window->move(fitted.topLeft());
}

} // namespace plova
