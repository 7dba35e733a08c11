#pragma once

#include "monitor/ChartModel.h"

#include <QColor>
#include <vector>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QListWidget;
class QValueAxis;
class QWidget;

namespace plova {

// The limit lines' colours, which the value panels of the limits share.
inline const QColor kLowLimitColour = Qt::blue;
inline const QColor kHighLimitColour = Qt::red;

// The Qt Charts objects a ChartModel is drawn with: a tag chart window's
// pair or one of the main window's live charts.
struct ChartParts
{
    QChartView *view = nullptr;
    QChart *chart = nullptr;
    QLineSeries *limitLow = nullptr;
    QLineSeries *limitHigh = nullptr;
    QDateTimeAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    // A scrolling list that stands in for the chart's own legend, which cuts
    // off what does not fit; null to keep the chart's legend.
    QListWidget *legend = nullptr;
};

// A chart with a date-time axis at the bottom, a manually scaled value axis
// at the left, the blue low and red high limit lines (not in the legend) and
// the legend at the bottom, in a new view under parent. The view is built
// around the chart: a view built first makes a default chart of its own that
// setChart() would hand back unowned.
ChartParts makeChartParts(QWidget *parent);

// Draws a ChartModel: pushes what changed since the last sync, each line in
// one replace() of at most four points per pixel column.
class ChartBinder
{
public:
    // Where the chart's title and value axis come from until the model next
    // changes: the chart as its window set it up, or the model as it stands
    // (a window built after its readings came, which may get no more).
    enum class Start { KeepChart, FromModel };

    // valueColour: the colour of every value line; invalid for a colour of
    // its own per line.
    ChartBinder(const ChartModel &model, ChartParts parts, QColor valueColour = QColor(),
                Start start = Start::KeepChart);
    ChartBinder(const ChartBinder &) = delete;
    ChartBinder &operator=(const ChartBinder &) = delete;

    void sync();
    // The chart is on screen.
    bool isShown() const;

private:
    struct Line
    {
        const PointSeries *points;
        QLineSeries *drawn;
        quint64 revision;
        // A value line's runs after its first, one after each gap: Qt
        // Charts joins a line across a point that is not a number.
        std::vector<QLineSeries *> moreRuns = {};
    };

    void rebuildValueLines();
    void drawLine(Line &line, bool breaksAtGaps, int columns);
    void removeMoreRuns(Line &line);
    void rebuildLegend();
    void renameInLegend(std::size_t line, const QString &name);
    void attach(QLineSeries *drawn);
    int pixelColumns() const;

    const ChartModel &m_model;
    ChartParts m_parts;
    QColor m_valueColour;
    quint64 m_revision;
    std::vector<Line> m_lines; // the two limit lines first
    quint64 m_layoutRevision = ~quint64(0);
    int m_columns = 0;
    double m_xMin = 0;
    double m_xMax = 0;
};

} // namespace plova
