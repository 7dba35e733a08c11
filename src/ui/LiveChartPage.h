#pragma once

#include "monitor/Quantity.h"
#include "ui/ChartBinder.h"

class QWidget;

namespace plova {

class LimitBars;

// One of the main window's chart pages ("tsTemperature", "tsHumidity"): the
// quantity's limit bars above its live chart, and beside the chart the list
// of its tags' lines.
struct LiveChartPage
{
    QWidget *page = nullptr;
    ChartParts chart;
};

LiveChartPage buildLiveChartPage(Quantity quantity, LimitBars &limits);

} // namespace plova
