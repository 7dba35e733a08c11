/*
 * Draws a round lamp over the left end of a status bar: showIn sizes it to the bar and shows or
 * hides it, and each blink swaps the fill between red and yellow and repaints.
 */
#include "ui/BusyLamp.h"

#include <QPainter>

namespace plova {

BusyLamp::BusyLamp(QWidget *statusBar)
    : QWidget(statusBar)
{
    setObjectName(QStringLiteral("ShapeImage"));
    // Clicks pass through to the status bar beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void BusyLamp::showIn(bool on)
{
    const int barHeight = parentWidget()->height();
    // A 22-pixel bar gives a 16-pixel lamp at y = (22 - 16) / 2 + 1 = 4; qMax keeps the side at
    // least 1 pixel on a very low bar.
    const int side = qMax(1, barHeight - 6);
    setGeometry(2, (barHeight - side) / 2 + 1, side, side);
    setVisible(on);
    // Raised so the lamp draws over the bar's other widgets.
    if (on)
        raise();
}

void BusyLamp::blink()
{
    m_colour = m_nextRed ? QColor(Qt::red) : QColor(Qt::yellow);
    m_nextRed = !m_nextRed;
    update();
}

void BusyLamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_colour);
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

} // namespace plova
