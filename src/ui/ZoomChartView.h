#pragma once

#include <QChartView>

class QRubberBand;

namespace plova {

class ChartSpan;

// A chart view whose time axis the mouse moves through a ChartSpan shared by
// the charts that show the same time: a drag with the left button zooms to
// the span dragged over, the wheel zooms around the pointer, a drag with the
// right button pans and a double click shows the whole span again.
class ZoomChartView : public QChartView
{
    Q_OBJECT
public:
    // Each wheel notch scales the span by this factor (or its inverse).
    static constexpr double kWheelFactor = 0.8;

    // Built around its chart, which it owns: a view built first makes a
    // default chart that setChart() would hand back unowned.
    ZoomChartView(QChart *chart, ChartSpan &span, QWidget *parent = nullptr);

    // The time at a viewport x position, by the plot area and the span.
    double timeAt(double viewportX) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum class Drag { None, Zoom, Pan };

    QRectF plotArea() const;

    ChartSpan &m_span;
    QRubberBand *m_band = nullptr;
    Drag m_drag = Drag::None;
    QPoint m_pressed;
    double m_lastX = 0;
};

} // namespace plova
