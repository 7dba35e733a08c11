#pragma once

#include "monitor/ChartText.h"
#include "monitor/Extremes.h"
#include "monitor/TagAlarmListener.h"
#include "settings/MonitorSettings.h"

#include <QString>
#include <optional>

namespace plova {

// One accepted reading as a tag chart window receives it.
struct TagChartReading
{
    QString uid;
    double temperature = 0;
    double humidity = 0;
    QString temperatureText;
    QString humidityText;
    // The tag's extremes of this loop; absent when the tag has no line for
    // that quantity or the value is not a reading (countsAsReading).
    std::optional<Extremes> temperatureExtremes;
    std::optional<Extremes> humidityExtremes;
    QString name;
    Moment now;
};

// A tag's own chart window as the monitoring loop drives it.
class TagChartView
{
public:
    virtual ~TagChartView() = default;
    // listener hears the window's limit checks and confirmations.
    virtual void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) = 0;
    // True when this reading starts the window's alarm blinking.
    virtual bool addReading(const TagChartReading &reading, const MonitorSettings &settings) = 0;
};

} // namespace plova
