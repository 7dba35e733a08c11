/*
 * Builds one chart page of the data log viewer and redraws it: the constructor lays out the
 * min/max panels and the hidden Print button above a ZoomChartView whose chart holds both axes.
 * reset removes every series the page added; draw then adds the named line, its further runs and
 * the limit lines, and sets both axes and the panels. draw stores its new series over m_series, so
 * a redraw goes through reset first; replacePoints and showSpan later rework the points and the
 * time axis without touching the limit lines.
 */
#include "ui/ViewerChartPage.h"

#include "datalog/DataLog.h"
#include "datalog/Decimate.h"
#include "datalog/LogQueries.h"
#include "monitor/ChartText.h"
#include "ui/ValuePanel.h"
#include "ui/ZoomChartView.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <tuple>

namespace plova {

namespace {

constexpr ValuePanelLook kPanelLook{90, 22, true};

// The x axis labels: the time of day for a range within a day, the date
// and the minute otherwise.
QString timeAxisFormat(double firstMs, double lastMs)
{
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(firstMs));
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(qint64(lastMs));
    // Dates are compared in local time, so a range crossing midnight gets dates in its labels.
    return first.date() == last.date() ? QStringLiteral("hh:mm:ss") : QStringLiteral("MM/dd hh:mm");
}

// Whole-number ticks 1, 2 or 5 times a power of ten apart, at most ten of
// them, whatever the range (a few degrees or 0 to 9999).
void setValueRange(QValueAxis *axis, int low, int high)
{
    const double span = std::max(high - low, 1);
    double step = 1;
    // The step climbs 1, 2, 5, 10, 20, 50 and so on, and stops at the first value whose tenfold
    // reaches span: for 20 to 57 (span 37) it stops at 5, giving about eight ticks, and for 0 to
    // 9999 it stops at 1000. A span of 10 or less, or an inverted range counted as 1, keeps a step
    // of 1.
    for (double decade = 1; step * 10 < span; decade *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (step * 10 < span)
                step = factor * decade;
    // Anchored at zero, ticks fall on multiples of the step rather than on low.
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(low, high);
}

void setTimeRange(QDateTimeAxis *axis, double start, double end)
{
    // The format follows the span, so zooming into a single day switches the labels to the time of
    // day.
    axis->setFormat(timeAxisFormat(start, end));
    axis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(start)), QDateTime::fromMSecsSinceEpoch(qint64(end)));
}

} // namespace

ViewerChartPage::ViewerChartPage(const QString &quantity, const QString &letter, const QString &number, ChartSpan &span)
    : m_sheet(new QWidget),
      m_minPanel(makeValuePanel(QStringLiteral("pnlMin") + letter, Qt::blue, kPanelLook)),
      m_maxPanel(makeValuePanel(QStringLiteral("pnlMax") + letter, Qt::red, kPanelLook)),
      m_print(new QPushButton(QStringLiteral("Print")))
{
    m_sheet->setObjectName(QStringLiteral("ts") + quantity);
    m_print->setObjectName(QStringLiteral("btnPrint") + number);
    m_print->hide();
    // The panels, labels and button have no parent yet; adding this layout to the sheet's layout
    // below makes the sheet their parent.
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(quantity + QStringLiteral(" Min :")));
    bar->addWidget(m_minPanel);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(quantity + QStringLiteral(" Max :")));
    bar->addWidget(m_maxPanel);
    bar->addStretch(1);
    bar->addWidget(m_print);

    auto *chart = new QChart;
    m_view = new ZoomChartView(chart, span);
    m_view->setObjectName(QStringLiteral("Chart") + number);
    m_view->setRenderHint(QPainter::Antialiasing);
    chart->legend()->setAlignment(Qt::AlignBottom);
    m_axisX = new QDateTimeAxis(chart);
    m_axisX->setTickCount(6);
    m_axisY = new QValueAxis(chart);
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(m_sheet);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
}

QChart *ViewerChartPage::chart() const { return m_view->chart(); }

void ViewerChartPage::showLimits(int low, int high)
{
    m_minPanel->setText(QString::number(low));
    m_maxPanel->setText(QString::number(high));
}

void ViewerChartPage::reset(int low, int high)
{
    // Every series this page added is removed from the chart and deleted, so hasLine() is false
    // afterwards.
    removeMoreRuns();
    if (m_series) {
        chart()->removeSeries(m_series);
        delete m_series;
        m_series = nullptr;
    }
    for (QLineSeries *line : m_limitLines) {
        chart()->removeSeries(line);
        delete line;
    }
    m_limitLines.clear();
    chart()->setTitle(QString());
    setValueRange(m_axisY, low, high);
}

void ViewerChartPage::draw(const QString &title, const std::vector<double> &when, const std::vector<ReadingRun> &runs,
                           double minimum, double maximum, const QString &chartTitle, int columns,
                           const LimitPair &limits)
{
    m_series = new QLineSeries;
    m_series->setName(chartDisplayText(title));
    chart()->addSeries(m_series);
    // The theme gives the series its colour when it joins the chart.
    QPen pen = m_series->pen();
    pen.setWidth(2);
    m_series->setPen(pen);
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);
    // replacePoints needs m_series already in the chart with its final pen, since the later runs
    // copy that pen.
    replacePoints(runs, columns);

    if (!when.empty()) {
        const auto [first, last] = std::minmax_element(when.begin(), when.end());
        // A single point still gets a minute of axis around it.
        const double pad = *first == *last ? 30000 : 0;
        m_axisX->setFormat(timeAxisFormat(*first, *last));
        m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(*first - pad)),
                          QDateTime::fromMSecsSinceEpoch(qint64(*last + pad)));
    }
    // The limit lines reach from end to end of the padded axis; with no points the axis is left as
    // it was and no limit lines are drawn.
    if (!when.empty())
        addLimitLines(limits, m_axisX->min().toMSecsSinceEpoch(), m_axisX->max().toMSecsSinceEpoch());
    // The axis stays around the values: a limit beyond them is not crossed,
    // and the legend still names it.
    const auto [low, high] = valueAxisRange(minimum, maximum);
    setValueRange(m_axisY, low, high);
    chart()->setTitle(chartDisplayText(chartTitle));
    m_minPanel->setText(DataLog::numberText(minimum));
    m_maxPanel->setText(DataLog::numberText(maximum));
}

void ViewerChartPage::addLimitLines(const LimitPair &limits, double start, double end)
{
    for (const auto &[name, limit, colour] : {std::tuple{QStringLiteral("Low limit"), limits.low, QColor(Qt::blue)},
                                              std::tuple{QStringLiteral("High limit"), limits.high, QColor(Qt::red)}}) {
        // A limit that tests false draws no line, so a pair with neither set leaves m_limitLines
        // empty.
        if (!limit)
            continue;
        auto *line = new QLineSeries;
        line->setName(name);
        line->setPen(QPen(colour, 1, Qt::DashLine));
        line->append(start, *limit);
        line->append(end, *limit);
        chart()->addSeries(line);
        line->attachAxis(m_axisX);
        line->attachAxis(m_axisY);
        m_limitLines.push_back(line);
    }
}

void ViewerChartPage::showSpan(double start, double end) { setTimeRange(m_axisX, start, end); }

void ViewerChartPage::replacePoints(const std::vector<ReadingRun> &runs, int columns)
{
    removeMoreRuns();
    // The first run goes into the legend-named m_series; an empty list of runs leaves it with no
    // points but still in the chart.
    m_series->replace(runs.empty() ? QList<QPointF>() : decimate(runs.front().when, runs.front().values, columns));
    for (size_t i = 1; i < runs.size(); ++i) {
        auto *run = new QLineSeries;
        run->replace(decimate(runs[i].when, runs[i].values, columns));
        chart()->addSeries(run);
        // Set after addSeries, which gives a joining series a theme colour, so each run matches
        // the first.
        run->setPen(m_series->pen());
        run->attachAxis(m_axisX);
        run->attachAxis(m_axisY);
        // Hiding their legend markers names the quantity once however many gaps break the line.
        for (QLegendMarker *marker : chart()->legend()->markers(run))
            marker->setVisible(false);
        m_moreRuns.push_back(run);
    }
}

void ViewerChartPage::removeMoreRuns()
{
    for (QLineSeries *run : m_moreRuns) {
        chart()->removeSeries(run);
        delete run;
    }
    // Called on every redraw of the points, so runs from the previous call never stay behind the
    // new ones.
    m_moreRuns.clear();
}

double ViewerChartPage::axisStart() const { return double(m_axisX->min().toMSecsSinceEpoch()); }

double ViewerChartPage::axisEnd() const { return double(m_axisX->max().toMSecsSinceEpoch()); }

} // namespace plova
