/*
 * Turns mouse and wheel input on one chart into calls on the shared ChartSpan, which moves the
 * time axis of every chart showing that span. m_drag lets one gesture run at a time, and each ends
 * only on its own button's release. timeAt maps pixels to times, assuming the plot area shows the
 * span's current start to end.
 */
#include "ui/ZoomChartView.h"

#include "ui/ChartSpan.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>

namespace plova {

namespace {

// A left drag shorter than this is a click, not a zoom.
constexpr int kMinimumDragPixels = 4;

} // namespace

ZoomChartView::ZoomChartView(QChart *chart, ChartSpan &span, QWidget *parent)
    : QChartView(chart, parent),
      m_span(span),
      m_band(new QRubberBand(QRubberBand::Rectangle, viewport()))
{
    // Qt's own rubber band and dragging are turned off so these handlers alone act on the mouse.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    m_band->hide();
}

QRectF ZoomChartView::plotArea() const
{
    // The chart's plot area in viewport pixels.
    return viewportTransform().mapRect(chart()->mapRectToScene(chart()->plotArea()));
}

double ZoomChartView::timeAt(double viewportX) const
{
    const QRectF area = plotArea();
    // Before the chart is laid out the area has no width; returning the start avoids a division by
    // zero.
    if (area.width() <= 0)
        return m_span.start();
    // Example: left 50, width 400, span 0 to 1,000,000 ms; x = 150 gives 0.25, hence 250,000.
    // Positions outside the area extrapolate beyond the span.
    const double fraction = (viewportX - area.left()) / area.width();
    return m_span.start() + fraction * (m_span.end() - m_span.start());
}

void ZoomChartView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_drag == Drag::None) {
        m_drag = Drag::Zoom;
        m_pressed = at;
        const QRectF area = plotArea();
        m_band->setGeometry(QRect(at.x(), int(area.top()), 1, int(area.height())));
        m_band->show();
    } else if (event->button() == Qt::RightButton && m_drag == Drag::None) {
        m_drag = Drag::Pan;
        m_lastX = event->position().x();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ZoomChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (m_drag == Drag::Zoom) {
        const QRectF area = plotArea();
        // The band stays inside the plot area and is always at least one pixel wide.
        const int x = int(std::clamp(at.x(), area.left(), area.right()));
        m_band->setGeometry(
            QRect(std::min(x, m_pressed.x()), int(area.top()), std::abs(x - m_pressed.x()) + 1, int(area.height())));
    } else if (m_drag == Drag::Pan) {
        // The time under the pointer stays under it.
        m_span.panBy(timeAt(m_lastX) - timeAt(at.x()), false);
        m_lastX = at.x();
    }
    event->accept();
}

void ZoomChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Drag::Zoom && event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        m_band->hide();
        const double x = event->position().x();
        if (std::abs(x - m_pressed.x()) >= kMinimumDragPixels) {
            const QRectF area = plotArea();
            // Both ends are clamped to the plot area, since the press may have been outside it.
            const double from = std::clamp(double(m_pressed.x()), area.left(), area.right());
            const double to = std::clamp(x, area.left(), area.right());
            m_span.zoomTo(timeAt(from), timeAt(to));
        }
    } else if (m_drag == Drag::Pan && event->button() == Qt::RightButton) {
        m_drag = Drag::None;
        unsetCursor();
        m_span.settle();
    }
    event->accept();
}

void ZoomChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_drag = Drag::None;
        m_band->hide();
        m_span.showWhole();
    }
    event->accept();
}

void ZoomChartView::wheelEvent(QWheelEvent *event)
{
    // A notch is 120; touch pads send parts of one.
    const double notches = event->angleDelta().y() / 120.0;
    // Example: one notch up scales by 0.8, two by 0.64, one down by 1.25; a horizontal-only scroll
    // gives 0 and does nothing.
    if (notches != 0)
        m_span.zoomAround(timeAt(event->position().x()), std::pow(kWheelFactor, notches));
    event->accept();
}

} // namespace plova
