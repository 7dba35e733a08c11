#pragma once

#include "monitor/PointSeries.h"

#include <QString>
#include <memory>
#include <vector>

namespace plova {

// What one chart shows: a title, a manually scaled value axis, the low and
// high limit lines and any number of value lines. A window renders it.
class ChartModel
{
public:
    // capacity bounds every line of this chart (0: unbounded).
    explicit ChartModel(std::size_t capacity = 0);

    QString title() const { return m_title.text(); }
    void setTitle(const QString &title) { m_title.set(title, m_revision); }
    void setTitle(const ReadingTitle &title) { m_title.set(title, m_revision); }

    double axisMin() const { return m_axisMin; }
    double axisMax() const { return m_axisMax; }
    void setAxisRange(double min, double max);
    void setAxisMin(double min) { setAxisRange(min, m_axisMax); }
    void setAxisMax(double max) { setAxisRange(m_axisMin, max); }

    // Value lines break where two successive points lie further apart than
    // this, or than five times their median spacing when that is longer
    // (datalog/ReadingRuns.h); 0: they never break.
    qint64 gapMs() const { return m_gapMs; }
    void setGapMs(qint64 ms) { m_gapMs = ms; }

    PointSeries &limitLow() { return m_limitLow; }
    PointSeries &limitHigh() { return m_limitHigh; }
    const PointSeries &limitLow() const { return m_limitLow; }
    const PointSeries &limitHigh() const { return m_limitHigh; }

    // Value lines in the order they were added; the chart owns them.
    PointSeries &addSeries(const QString &name, const QString &title);
    void removeSeries(const PointSeries &series);
    void removeAllSeries();
    const std::vector<std::unique_ptr<PointSeries>> &series() const { return m_series; }

    // Bumped by the title, the axis and by adding or removing value lines;
    // the lines carry their own revisions.
    quint64 revision() const { return m_revision; }
    quint64 layoutRevision() const { return m_layoutRevision; }

private:
    std::size_t m_capacity;
    LazyTitle<ReadingTitle> m_title;
    double m_axisMin = 0;
    double m_axisMax = 1;
    qint64 m_gapMs = 0;
    PointSeries m_limitLow;
    PointSeries m_limitHigh;
    std::vector<std::unique_ptr<PointSeries>> m_series;
    quint64 m_revision = 0;
    quint64 m_layoutRevision = 0;
};

} // namespace plova
