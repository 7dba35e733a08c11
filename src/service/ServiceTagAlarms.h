#pragma once

#include "monitor/TagAlarmJudge.h"
#include "monitor/TagChart.h"
#include "service/ServiceView.h"

namespace plova {

// A tag's alarms without its chart window: the tag's alarm judge decides
// them as it does for the window, and each limit that becomes alarmed gives
// one event line. Nobody confirms an alarm here, so a limit alarms once per
// run.
class ServiceTagAlarms : public TagChartView
{
public:
    ServiceTagAlarms(const QString &name, const QString &uid, EventSink events);

    void useOwnLimits(const std::optional<TagLimits> &own) override { m_judge.setOwnLimits(own); }
    void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) override;
    // False: there is no window to bring forward.
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override;

    // "alarm: Oven E004015000000003 temperature above 30: 35"
    static QString alarmLine(const QString &name, const QString &uid, Quantity quantity, LimitSide side, double limit,
                             double extreme);

private:
    TagAlarmJudge m_judge;
    EventSink m_events;
};

} // namespace plova
