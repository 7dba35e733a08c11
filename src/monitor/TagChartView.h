#pragma once

#include "monitor/ChartText.h"
#include "monitor/Extremes.h"
#include "monitor/TagAlarmListener.h"
#include "settings/MonitorSettings.h"
#include "settings/TagLimits.h"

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

    double value(Quantity quantity) const { return quantity == Quantity::Temperature ? temperature : humidity; }
    const std::optional<Extremes> &extremes(Quantity quantity) const
    {
        return quantity == Quantity::Temperature ? temperatureExtremes : humidityExtremes;
    }
};

// A tag's own chart window as the monitoring loop drives it.
class TagChartView
{
public:
    virtual ~TagChartView() = default;
    // The tag's own limits, or none for the main window's; before a loop's
    // start, or while it runs when the operator changes them.
    virtual void useOwnLimits(const std::optional<TagLimits> &own) = 0;
    // listener keeps the record of the window's limit alarms.
    virtual void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) = 0;
    // True when this reading starts the window's alarm blinking.
    virtual bool addReading(const TagChartReading &reading, const MonitorSettings &settings) = 0;
};

} // namespace plova
