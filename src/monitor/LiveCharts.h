#pragma once

#include "monitor/ChartModel.h"
#include "monitor/Extremes.h"
#include "monitor/Quantity.h"
#include "monitor/TagSlots.h"
#include "settings/MonitorSettings.h"

namespace plova {

// The main window's four limit alarms as the live charts raise them.
class LimitAlarms
{
public:
    virtual ~LimitAlarms() = default;
    // Sets the alarm and shows the limit's acknowledge button, unless the
    // operator acknowledged the limit during this loop.
    virtual void raiseAlarm(Quantity quantity, LimitSide side) = 0;
    virtual bool isAlarmed(Quantity quantity, LimitSide side) const = 0;
};

// The main window's two live charts: one line per selected tag, the limit
// lines, axes that only widen during a loop, titles naming the last reading
// or the crossed limit, and the point counts that the max record count
// bounds. Crossing a limit raises its alarm. The settings are read afresh at
// every use.
class LiveCharts
{
public:
    LiveCharts(const MonitorSettings &settings, LimitAlarms &alarms);

    ChartModel &chart(Quantity quantity) { return state(quantity).chart; }
    const ChartModel &chart(Quantity quantity) const { return state(quantity).chart; }
    const Extremes &runExtremes(Quantity quantity) const { return state(quantity).run; }
    int count(Quantity quantity) const { return state(quantity).count; }

    // Loop start: counts 0, limit lines empty, titles empty, axes at the
    // limits widened by 1, run extremes at their start values.
    void startLoop();
    // Per accepted report: count the values that are readings
    // (countsAsReading) ...
    void countReading(double temperature, double humidity);
    // ... then extremes, axes, alarms and titles ...
    void update(double temperature, double humidity, const QString &name, const Moment &now);
    // ... then trim and append (below) for each of them; row is what the
    // tag's tables keep of the reading.
    void record(TagSlots &tags, const QString &uid, const QString &name, double temperature, double humidity,
                const TableReading &row, const Moment &now);

    // While the quantity's count exceeds the max record count, each reading
    // drops the readings of the oldest second, whichever tags hold them.
    bool needsTrim(Quantity quantity, double value) const;
    void trimOldest(Quantity quantity, TagSlots &tags, const Moment &now);
    // Adds the reading to the tag's table and line of the quantity.
    void appendReading(Quantity quantity, TagSlot &tag, double value, const TableReading &row, const QString &name,
                       const Moment &now);

    // A tag's table and line for each quantity, where missing.
    void createTracks(TagSlot &tag);
    // The Clear command: tables and lines go, extremes restart, the chart
    // windows stay but are no longer listed.
    void releaseTracks(TagSlots &tags);
    // All tag lines go (with the slots that own them).
    void removeTagLines();

private:
    struct QuantityState
    {
        ChartModel chart;
        Extremes run;
        double axisLow = 0;
        double axisHigh = 0;
        int count = 0;
    };

    QuantityState &state(Quantity quantity) { return quantity == Quantity::Temperature ? m_temperature : m_humidity; }
    const QuantityState &state(Quantity quantity) const
    {
        return quantity == Quantity::Temperature ? m_temperature : m_humidity;
    }
    void updateQuantity(Quantity quantity, double value, const QString &name, const Moment &now);

    const MonitorSettings &m_settings;
    LimitAlarms &m_alarms;
    QuantityState m_temperature;
    QuantityState m_humidity;
};

} // namespace plova
