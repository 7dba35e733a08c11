#pragma once

#include "monitor/TagChart.h"
#include "service/ServiceView.h"

namespace plova {

// A tag's chart window without the window: the tag chart model decides its
// alarms exactly as the window's does, and each limit that becomes alarmed
// gives one event line. Nobody confirms an alarm here, so a limit alarms once
// per run.
class ServiceTagAlarms : public TagChartView
{
public:
    ServiceTagAlarms(const QString &name, const QString &uid, EventSink events);

    void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) override;
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override;

    // "alarm: Oven E004015000000003 temperature above 30: 35"
    static QString alarmLine(const QString &name, const QString &uid, Quantity quantity, LimitSide side, int limit,
                             double extreme);

private:
    TagChart m_chart;
    EventSink m_events;
};

} // namespace plova
