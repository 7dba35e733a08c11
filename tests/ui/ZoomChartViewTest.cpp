// Zooming and panning two charts that share one time span, by real mouse
// and wheel events sent to their viewports.
#include "ui/ZoomChartView.h"
#include "ui/ChartSpan.h"

#include <QApplication>
#include <QChart>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace plova {
namespace {

constexpr double kStart = 1.7e12, kWidth = 3600000; // an hour

class ZoomChartViewTest : public ::testing::Test
{
protected:
    ZoomChartViewTest()
    {
        span.setWhole(kStart, kStart + kWidth);
        for (ZoomChartView *view : {&first, &second}) {
            view->resize(600, 400);
            view->show();
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&first));
        area = first.chart()->plotArea();
    }

    // The viewport x of a fraction of the plot area's width.
    int xAt(double fraction) const { return int(area.left() + fraction * area.width()); }
    // The time the span showed at that x before a change.
    double timeAt(int x, double start, double end) const
    {
        return start + (x - area.left()) / area.width() * (end - start);
    }
    int y() const { return int(area.center().y()); }

    void drag(ZoomChartView &view, Qt::MouseButton button, int fromX, int toX)
    {
        QWidget *port = view.viewport();
        QTest::mousePress(port, button, {}, QPoint(fromX, y()));
        QTest::mouseMove(port, QPoint((fromX + toX) / 2, y()));
        QTest::mouseMove(port, QPoint(toX, y()));
        QTest::mouseRelease(port, button, {}, QPoint(toX, y()));
    }

    void wheel(ZoomChartView &view, int x, int delta)
    {
        const QPointF at(x, y());
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    ChartSpan span;
    ZoomChartView first{new QChart, span}, second{new QChart, span};
    QRectF area;
};

TEST_F(ZoomChartViewTest, LeftDragZoomsToTheSpanDraggedOverAndDoubleClickShowsTheWhole)
{
    QSignalSpy changes(&span, &ChartSpan::changed);
    const int from = xAt(0.25), to = xAt(0.5);
    drag(first, Qt::LeftButton, to, from); // right to left is the same span
    EXPECT_NEAR(span.start(), timeAt(from, kStart, kStart + kWidth), 1);
    EXPECT_NEAR(span.end(), timeAt(to, kStart, kStart + kWidth), 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());

    // The other chart zooms further within the same span.
    const double start = span.start(), end = span.end();
    drag(second, Qt::LeftButton, xAt(0.5), xAt(1.5)); // beyond the plot: up to its edge
    EXPECT_NEAR(span.start(), timeAt(xAt(0.5), start, end), 1);
    EXPECT_NEAR(span.end(), end, 1);

    // A click that barely moves is no zoom; nor can a span get narrower
    // than the least there is.
    const double before = span.start();
    drag(first, Qt::LeftButton, xAt(0.5), xAt(0.5) + 2);
    EXPECT_EQ(span.start(), before);
    drag(first, Qt::LeftButton, xAt(0.5), xAt(0.51));
    EXPECT_NEAR(span.end() - span.start(), ChartSpan::kMinimumMs, 1);

    QTest::mouseDClick(second.viewport(), Qt::LeftButton, {}, QPoint(xAt(0.3), y()));
    EXPECT_TRUE(span.isWhole());
    EXPECT_EQ(span.start(), kStart);
    EXPECT_EQ(span.end(), kStart + kWidth);
}

TEST_F(ZoomChartViewTest, WheelZoomsAroundThePointer)
{
    const int x = xAt(0.2);
    const double under = timeAt(x, kStart, kStart + kWidth);
    wheel(first, x, 120);
    EXPECT_NEAR(span.end() - span.start(), kWidth * ZoomChartView::kWheelFactor, 1);
    EXPECT_NEAR(timeAt(x, span.start(), span.end()), under, 1);
    wheel(first, x, 240);
    EXPECT_NEAR(span.end() - span.start(), kWidth * std::pow(ZoomChartView::kWheelFactor, 3), 1);
    EXPECT_NEAR(timeAt(x, span.start(), span.end()), under, 1);
    // Out again, never beyond the whole.
    wheel(second, xAt(0.9), -120 * 10);
    EXPECT_TRUE(span.isWhole());
}

TEST_F(ZoomChartViewTest, RightDragPansWithinTheWholeAndSettlesOnRelease)
{
    span.zoomTo(kStart + kWidth / 2, kStart + kWidth * 3 / 4);
    const double width = span.end() - span.start(), start = span.start();
    QSignalSpy changes(&span, &ChartSpan::changed);
    // Dragging to the left moves later times into view.
    drag(second, Qt::RightButton, xAt(0.6), xAt(0.4));
    EXPECT_NEAR(span.start(), start + width * 0.2, width / 100);
    EXPECT_NEAR(span.end() - span.start(), width, 1);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
    EXPECT_TRUE(changes.at(2).at(0).toBool());

    // Far to the left: the span stops at the whole's end.
    drag(second, Qt::RightButton, xAt(0.9), xAt(-3));
    EXPECT_EQ(span.end(), kStart + kWidth);
    EXPECT_NEAR(span.end() - span.start(), width, 1);
    drag(first, Qt::RightButton, xAt(0), xAt(6));
    EXPECT_EQ(span.start(), kStart);
}

} // namespace
} // namespace plova
