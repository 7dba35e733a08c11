/*
 * Builds the Qt Charts parts of a chart and keeps them in step with a ChartModel. makeChartParts
 * makes the chart, its two axes and the Min and Max lines. ChartBinder pairs each model point
 * series with a drawn QLineSeries, the two limit lines first at indices 0 and 1 and the value
 * lines after them. sync() is the only update: it compares the model's layout revision, its
 * revision and each series' revision with the ones last drawn, and redraws only what changed, or
 * every line when the plot width changed. Value lines can be split into extra series at gaps in
 * time.
 */
#include "ui/ChartBinder.h"

#include "datalog/Decimate.h"
#include "datalog/ReadingRuns.h"
#include "monitor/ChartText.h"
#include "ui/TagColours.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPixmap>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace plova {

namespace {

// Used while the plot area has no real width yet (10 pixels or less).
constexpr int kDefaultPixelColumns = 600;

QLineSeries *makeLimitLine(QChart *chart, const QString &title, const QColor &colour)
{
    auto *line = new QLineSeries(chart);
    line->setName(title);
    QPen pen(colour);
    pen.setWidth(1);
    line->setPen(pen);
    return line;
}

// Ticks at whole, round steps anchored at 0, about six over the range.
void setNiceTicks(QValueAxis *axis, double span)
{
    // A span of 12 gives raw 2 and magnitude 1, and 1 is too small, so the step is 2; a span of 47
    // gives raw 7.83, all of 1, 2 and 5 fall short, and the step stays 10; spans below 6 give a
    // step of 1.
    const double raw = std::max(span / 6, 1.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= raw) {
            step = multiple * magnitude;
            break;
        }
    }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
}

} // namespace

ChartParts makeChartParts(QWidget *parent)
{
    ChartParts parts;
    parts.chart = new QChart();
    parts.view = new QChartView(parts.chart, parent);
    parts.view->setRenderHint(QPainter::Antialiasing);
    parts.chart->legend()->setAlignment(Qt::AlignBottom);

    parts.axisX = new QDateTimeAxis(parts.chart);
    parts.axisX->setFormat(QStringLiteral("hh:mm:ss"));
    parts.axisY = new QValueAxis(parts.chart);
    parts.axisY->setLabelFormat(QStringLiteral("%d"));
    parts.chart->addAxis(parts.axisX, Qt::AlignBottom);
    parts.chart->addAxis(parts.axisY, Qt::AlignLeft);

    parts.limitLow = makeLimitLine(parts.chart, QStringLiteral("Min"), kLowLimitColour);
    parts.limitHigh = makeLimitLine(parts.chart, QStringLiteral("Max"), kHighLimitColour);
    for (QLineSeries *limit : {parts.limitLow, parts.limitHigh}) {
        parts.chart->addSeries(limit);
        limit->attachAxis(parts.axisX);
        limit->attachAxis(parts.axisY);
        // The limit lines keep no marker in the chart's own legend.
        for (QLegendMarker *marker : parts.chart->legend()->markers(limit))
            marker->setVisible(false);
    }
    return parts;
}

ChartBinder::ChartBinder(const ChartModel &model, ChartParts parts, QColor valueColour, Start start)
    : m_model(model),
      m_parts(parts),
      m_valueColour(valueColour),
      m_revision(start == Start::KeepChart ? model.revision() : ~quint64(0))
{
    m_lines.push_back(Line{&model.limitLow(), parts.limitLow, ~quint64(0)});
    m_lines.push_back(Line{&model.limitHigh(), parts.limitHigh, ~quint64(0)});
    if (m_parts.legend) {
        // With a separate legend list, the chart's own legend is hidden and the list is filled in
        // line order.
        m_parts.chart->legend()->hide();
        rebuildLegend();
    }
}

bool ChartBinder::isShown() const { return m_parts.view->isVisible(); }

void ChartBinder::rebuildLegend()
{
    if (!m_parts.legend)
        return;
    m_parts.legend->clear();
    for (const Line &line : m_lines) {
        QPixmap swatch(14, 14);
        swatch.fill(line.drawn->color());
        const QString title = line.points->title();
        // A line without a title is listed under its drawn series' name.
        const QString text = title.isEmpty() ? line.drawn->name() : title;
        auto *item = new QListWidgetItem(QIcon(swatch), text, m_parts.legend);
        item->setToolTip(text);
    }
}

void ChartBinder::renameInLegend(std::size_t line, const QString &name)
{
    if (!m_parts.legend)
        return;
    // The item index equals the line index, because rebuildLegend adds one item per line in order.
    if (QListWidgetItem *item = m_parts.legend->item(int(line))) {
        item->setText(name);
        item->setToolTip(name);
    }
}

void ChartBinder::attach(QLineSeries *drawn)
{
    m_parts.chart->addSeries(drawn);
    drawn->attachAxis(m_parts.axisX);
    drawn->attachAxis(m_parts.axisY);
}

void ChartBinder::rebuildValueLines()
{
    // Keeps the two limit lines at the front and deletes every value line and its extra runs.
    for (auto line = m_lines.begin() + 2; line != m_lines.end(); ++line) {
        removeMoreRuns(*line);
        m_parts.chart->removeSeries(line->drawn);
        delete line->drawn;
    }
    m_lines.resize(2);
    int index = 0;
    for (const auto &points : m_model.series()) {
        auto *drawn = new QLineSeries();
        drawn->setObjectName(points->name());
        // Added first, so that the theme gives the line its colour.
        attach(drawn);
        QPen pen = drawn->pen();
        pen.setWidth(2);
        // A fixed value colour is used for every line when valid; otherwise each line takes the
        // tag colour of its index.
        pen.setColor(m_valueColour.isValid() ? m_valueColour : tagLineColour(index++));
        drawn->setPen(pen);
        // The all-ones revision makes the next pass of sync draw the new line.
        m_lines.push_back(Line{points.get(), drawn, ~quint64(0)});
    }
    rebuildLegend();
}

void ChartBinder::drawLine(Line &line, bool breaksAtGaps, int columns)
{
    removeMoreRuns(line);
    if (!breaksAtGaps) {
        // Thinned to about one point per pixel column.
        line.drawn->replace(decimate(line.points->points(), columns));
        return;
    }
    std::vector<double> xs, ys;
    xs.reserve(line.points->size());
    ys.reserve(line.points->size());
    for (const QPointF point : line.points->points()) {
        xs.push_back(point.x());
        ys.push_back(point.y());
    }
    const double gap = gapThresholdOf(xs, {false, m_model.gapMs()});
    std::size_t begin = 0;
    // end runs up to xs.size(), so the last run is closed too; with times 0, 1000, 2000, 9000,
    // 10000 and a threshold of 5000, the runs are [0, 3) and [3, 5), the first going into the
    // line's own series and the second into a new one.
    for (std::size_t end = 1; end <= xs.size(); ++end) {
        if (end < xs.size() && xs[end] - xs[end - 1] <= gap)
            continue;
        const auto from = std::ptrdiff_t(begin), to = std::ptrdiff_t(end);
        const QList<QPointF> points = decimate(std::vector<double>(xs.begin() + from, xs.begin() + to),
                                               std::vector<double>(ys.begin() + from, ys.begin() + to), columns);
        if (begin == 0) {
            line.drawn->replace(points);
        } else {
            auto *run = new QLineSeries();
            attach(run);
            // Extra runs take the line's pen and hide their legend markers, so each line keeps one
            // legend entry.
            run->setPen(line.drawn->pen());
            run->replace(points);
            for (QLegendMarker *marker : m_parts.chart->legend()->markers(run))
                marker->setVisible(false);
            line.moreRuns.push_back(run);
        }
        begin = end;
    }
    // With no points the loop draws nothing, so the line is cleared here.
    if (xs.empty())
        line.drawn->replace(QList<QPointF>());
}

void ChartBinder::removeMoreRuns(Line &line)
{
    for (QLineSeries *run : line.moreRuns) {
        m_parts.chart->removeSeries(run);
        delete run;
    }
    line.moreRuns.clear();
}

int ChartBinder::pixelColumns() const
{
    const int width = int(m_parts.chart->plotArea().width());
    return width > 10 ? width : kDefaultPixelColumns;
}

void ChartBinder::sync()
{
    // The value lines are rebuilt before anything else, because the steps below walk m_lines.
    if (m_model.layoutRevision() != m_layoutRevision) {
        rebuildValueLines();
        m_layoutRevision = m_model.layoutRevision();
    }
    if (m_model.revision() != m_revision) {
        m_revision = m_model.revision();
        const QString title = chartDisplayText(m_model.title());
        if (m_parts.chart->title() != title)
            m_parts.chart->setTitle(title);
        m_parts.axisY->setRange(m_model.axisMin(), m_model.axisMax());
        setNiceTicks(m_parts.axisY, m_model.axisMax() - m_model.axisMin());
    }

    const int columns = pixelColumns();
    const bool resized = columns != m_columns;
    m_columns = columns;
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        // A new width redraws every line for the new number of columns.
        if (resized || line.points->revision() != line.revision) {
            line.revision = line.points->revision();
            // Only value lines break at gaps, and only when the model's gap time is positive; the
            // limit lines are always one line.
            drawLine(line, i >= 2 && m_model.gapMs() > 0, columns);
            const QString title = line.points->title();
            const QString name = chartDisplayText(title);
            if (line.drawn->name() != name) {
                line.drawn->setName(name);
                // The legend gets the raw title, while the series name gets the display text.
                renameInLegend(i, title);
            }
        }
        if (!line.points->isEmpty()) {
            const PointSeries::Points points = line.points->points();
            // The first and last points are taken as the X extremes, so the points are expected in
            // time order.
            xMin = std::min(xMin, points.front().x());
            xMax = std::max(xMax, points.back().x());
        }
    }
    // xMin > xMax means every line is empty; an unchanged span leaves the axis as it is.
    if (xMin > xMax || (xMin == m_xMin && xMax == m_xMax))
        return;
    m_xMin = xMin;
    m_xMax = xMax;
    // A single moment still gets a readable second around it, and a short
    // span no more ticks than it has seconds.
    const double margin = xMin == xMax ? 500 : 0;
    // A span of 2500 ms gives int(2.5) + 1 = 3 ticks; a single moment gives 2 ticks over one
    // second; four seconds or more give 5.
    m_parts.axisX->setTickCount(std::clamp(int((xMax - xMin) / 1000) + 1, 2, 5));
    m_parts.axisX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(xMin - margin)),
                            QDateTime::fromMSecsSinceEpoch(qint64(xMax + margin)));
}

} // namespace plova
