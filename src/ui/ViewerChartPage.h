#pragma once

#include "datalog/RangeStatistics.h"
#include "datalog/ReadingRuns.h"

#include <QString>
#include <vector>

class QChart;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;
class QWidget;

namespace plova {

class ChartSpan;
class ZoomChartView;

// One of the data log viewer's chart pages ("tsTemperature", "tsHumidity"):
// the quantity's extremes over the range in two panels, its hidden Print
// button, and its line over the range in a chart that the viewers' shared
// span zooms and pans.
class ViewerChartPage
{
public:
    // letter ends the panels' names ("pnlMinT"), number the chart's and the
    // button's ("Chart1", "btnPrint1").
    ViewerChartPage(const QString &quantity, const QString &letter, const QString &number, ChartSpan &span);

    QWidget *sheet() const { return m_sheet; }
    QPushButton *printButton() const { return m_print; }
    QChart *chart() const;
    bool hasLine() const { return m_series != nullptr; }

    // The panels show the monitor's limits.
    void showLimits(int low, int high);
    // No line and no title; the value axis over low to high.
    void reset(int low, int high);
    // The range's line, named title, in runs broken at the gaps, each
    // decimated to columns, with the tag's limits as lines across it; the
    // time axis over the chart's points `when` and the value axis around
    // its extremes, which the panels show.
    void draw(const QString &title, const std::vector<double> &when, const std::vector<ReadingRun> &runs,
              double minimum, double maximum, const QString &chartTitle, int columns, const LimitPair &limits);
    // The time axis over the span, in milliseconds since the epoch.
    void showSpan(double start, double end);
    void replacePoints(const std::vector<ReadingRun> &runs, int columns);
    // The time axis' ends, in milliseconds since the epoch.
    double axisStart() const;
    double axisEnd() const;

private:
    // Across the whole range, start to end in milliseconds since the epoch.
    void addLimitLines(const LimitPair &limits, double start, double end);
    void removeMoreRuns();

    QWidget *m_sheet;
    QLabel *m_minPanel;
    QLabel *m_maxPanel;
    QPushButton *m_print;
    ZoomChartView *m_view;
    QValueAxis *m_axisY;
    QDateTimeAxis *m_axisX;
    // The first run, named in the legend, and the runs after each gap: Qt
    // Charts joins a line across a point that is not a number, so a break
    // needs a series of its own.
    QLineSeries *m_series = nullptr;
    std::vector<QLineSeries *> m_moreRuns;
    std::vector<QLineSeries *> m_limitLines;
};

} // namespace plova
