/*
 * Assembles the chart page for one quantity. The top row holds that quantity's limit bars, added
 * by LimitBars, and then the hidden controls that are kept only for their names. Below it sits the
 * live chart, with a scrolling legend list beside it. buildChart makes the chart with its two
 * limit lines attached to a time axis and to a value axis whose ticks stay whole numbers. The
 * returned ChartParts carry the chart, axes, limit series, view and legend for the caller. Object
 * names end in T or H, and the charts are numbered 1 for temperature and 2 for humidity.
 */
#include "ui/LiveChartPage.h"

#include "ui/LegendList.h"
#include "ui/LimitBars.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace plova {

namespace {

// A one-pixel line in the limit's colour, with `title` as the series name.
QLineSeries *makeLimitSeries(const QString &name, const QString &title, const QColor &colour)
{
    auto *series = new QLineSeries;
    series->setObjectName(name);
    series->setName(title);
    QPen pen(colour);
    pen.setWidth(1);
    series->setPen(pen);
    return series;
}

// Whole-number ticks 1, 2 or 5 times a power of ten apart, about five of
// them over the range, so the integer labels name their lines exactly.
void keepWholeTicks(QValueAxis *axis)
{
    // Dynamic ticks anchored at zero fall on multiples of the interval, so a step of 10 puts lines
    // at 0, 10, 20 and so on rather than at the range's edge.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](qreal min, qreal max) {
        // For a range of 0 to 37, rough is 7.4: the steps 1, 2 and 5 stay below it, then 10
        // reaches it and ends both loops. A range no wider than 5 keeps the step at 1.
        const qreal rough = (max - min) / 5;
        qreal step = 1;
        for (qreal scale = 1; step < rough; scale *= 10) {
            for (const qreal factor : {1.0, 2.0, 5.0}) {
                step = factor * scale;
                if (step >= rough)
                    break;
            }
        }
        axis->setTickInterval(step);
    });
}

// The hidden controls of the old form's chart pages, kept by name.
void addHiddenControls(const QString &suffix, QWidget *row)
{
    // Both controls are hidden, so they take no room in the row, yet they can still be found by
    // their names.
    auto *box3D = new QCheckBox(QStringLiteral("3&D"), row);
    box3D->setObjectName(QStringLiteral("cbx3D") + suffix);
    box3D->hide();
    row->layout()->addWidget(box3D);
    auto *print = new QPushButton(QStringLiteral("Print"), row);
    print->setObjectName(QStringLiteral("btnPrint") + suffix);
    print->setAutoDefault(false);
    print->hide();
    row->layout()->addWidget(print);
}

ChartParts buildChart(int number, QWidget *page)
{
    ChartParts live;
    live.chart = new QChart;
    live.chart->setObjectName(QStringLiteral("Chart%1").arg(number));
    live.limitHigh =
        makeLimitSeries(QStringLiteral("SeriesMax%1").arg(number), QStringLiteral("Max"), kHighLimitColour);
    live.limitLow = makeLimitSeries(QStringLiteral("SeriesMin%1").arg(number), QStringLiteral("Min"), kLowLimitColour);
    // The series and the axes go into the chart before attachAxis, which needs both to be in the
    // chart already.
    live.chart->addSeries(live.limitHigh);
    live.chart->addSeries(live.limitLow);
    live.axisX = new QDateTimeAxis;
    live.axisX->setFormat(QStringLiteral("hh:mm:ss"));
    live.axisX->setTickCount(5);
    // The time axis opens on the next 60 seconds, with five ticks.
    const QDateTime now = QDateTime::currentDateTime();
    live.axisX->setRange(now, now.addSecs(60));
    live.axisY = new QValueAxis;
    // The labels are integers, and keepWholeTicks makes every tick a whole number, so no label is
    // rounded.
    live.axisY->setLabelFormat(QStringLiteral("%d"));
    keepWholeTicks(live.axisY);
    live.chart->addAxis(live.axisX, Qt::AlignBottom);
    live.chart->addAxis(live.axisY, Qt::AlignLeft);
    for (QLineSeries *series : {live.limitHigh, live.limitLow}) {
        series->attachAxis(live.axisX);
        series->attachAxis(live.axisY);
    }
    live.view = new QChartView(live.chart, page);
    // The view takes the chart's name, Chart1 or Chart2.
    live.view->setObjectName(live.chart->objectName());
    live.view->setRenderHint(QPainter::Antialiasing);
    return live;
}

} // namespace

LiveChartPage buildLiveChartPage(Quantity quantity, LimitBars &limits)
{
    // Any quantity other than Temperature builds the humidity page.
    const bool temperature = quantity == Quantity::Temperature;
    const QString what = temperature ? QStringLiteral("Temperature") : QStringLiteral("Humidity");
    const QString suffix = temperature ? QStringLiteral("T") : QStringLiteral("H");

    LiveChartPage built;
    built.page = new QWidget;
    built.page->setObjectName(QStringLiteral("ts") + what);
    auto *pageLayout = new QVBoxLayout(built.page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);

    auto *row = new QWidget(built.page);
    row->setObjectName(QStringLiteral("pnlLimit") + suffix);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(2, 2, 2, 2);
    rowLayout->setSpacing(4);
    // LimitBars adds both limits and their labels first, so the hidden controls end up at the end
    // of the row.
    limits.addTo(quantity, what, rowLayout);
    addHiddenControls(suffix, row);
    pageLayout->addWidget(row);

    ChartParts &live = built.chart;
    // Assigning through the reference fills built.chart, which travels back to the caller with the
    // page.
    live = buildChart(temperature ? 1 : 2, built.page);
    // Every tag's line in a list that scrolls: the chart's own legend cuts
    // off what does not fit its height.
    live.legend = new LegendList(built.page);
    live.legend->setObjectName(QStringLiteral("lstLegend") + suffix);
    live.legend->setAccessibleName(what + QStringLiteral(" legend"));
    live.legend->setSelectionMode(QAbstractItemView::NoSelection);
    live.legend->setFocusPolicy(Qt::NoFocus);
    auto *chartRow = new QHBoxLayout;
    // The chart view takes all the spare width, while the legend keeps the width it asks for.
    chartRow->addWidget(live.view, 1);
    chartRow->addWidget(live.legend);
    pageLayout->addLayout(chartRow, 1);
    return built;
}

} // namespace plova
