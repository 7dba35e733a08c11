/*
 * Keeps the charts' visible time span inside a whole span. zoomTo, zoomAround and panBy each work
 * out a new width and start, clamp them into the whole, and hand them to show(). show() stores
 * them and signals only when an end moved. A pan with settled false leaves m_unsettled set, so
 * settle() later sends the one settled signal that the drag never sent.
 */
#include "ui/ChartSpan.h"

#include <algorithm>

namespace plova {

ChartSpan::ChartSpan(QObject *parent)
    : QObject(parent)
{
}

void ChartSpan::setWhole(double start, double end)
{
    m_wholeStart = m_start = std::min(start, end);
    m_wholeEnd = m_end = std::max(start, end);
}

void ChartSpan::zoomTo(double start, double end)
{
    if (start > end)
        std::swap(start, end);
    const double wholeWidth = m_wholeEnd - m_wholeStart;
    // The width is raised to kMinimumMs, then capped at the whole width. For example, a 4000 ms
    // box in a 60000 ms whole becomes 10000 ms centred on the box's middle.
    const double width = std::min(std::max(end - start, kMinimumMs), wholeWidth);
    const double middle = (start + end) / 2;
    start = std::clamp(middle - width / 2, m_wholeStart, m_wholeEnd - width);
    show(start, start + width, true);
}

void ChartSpan::zoomAround(double at, double factor)
{
    if (factor <= 0)
        return;
    at = std::clamp(at, m_start, m_end);
    const double wholeWidth = m_wholeEnd - m_wholeStart;
    const double width = std::clamp((m_end - m_start) * factor, std::min(kMinimumMs, wholeWidth), wholeWidth);
    // The point under the pointer stays at the same fraction of the span.
    const double fraction = m_end > m_start ? (at - m_start) / (m_end - m_start) : 0.5;
    const double start = std::clamp(at - fraction * width, m_wholeStart, m_wholeEnd - width);
    show(start, start + width, true);
}

void ChartSpan::panBy(double deltaMs, bool settled)
{
    const double width = m_end - m_start;
    const double start = std::clamp(m_start + deltaMs, m_wholeStart, m_wholeEnd - width);
    show(start, start + width, settled);
}

void ChartSpan::showWhole() { show(m_wholeStart, m_wholeEnd, true); }

void ChartSpan::settle()
{
    if (!m_unsettled)
        return;
    m_unsettled = false;
    emit changed(true);
}

void ChartSpan::show(double start, double end, bool settled)
{
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    // A later settle() signals only while this is set, so it cannot signal the same span twice.
    m_unsettled = !settled;
    emit changed(settled);
}

} // namespace plova
