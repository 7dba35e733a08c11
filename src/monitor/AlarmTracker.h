#pragma once

#include "alarm/AlarmSink.h"
#include "monitor/TagAlarmListener.h"
#include "settings/AlarmSettings.h"
#include "settings/MonitorSettings.h"

#include <QDateTime>
#include <functional>

namespace plova {

// Turns the tags' limit alarms, as their judges raise, clear and confirm
// them, into journal events with their time and limit; the main window's
// confirm buttons become acknowledgements for every tag.
class AlarmTracker : public TagAlarmListener
{
public:
    using Clock = std::function<QDateTime()>;

    AlarmTracker(const MonitorSettings &limits, const AlarmSettings &settings, AlarmSink &sink, Clock clock);

    double deadband(Quantity quantity) const override;
    void limitEvent(const TagLimitEvent &event) override;
    // A confirm button of the main window, which stands for every tag.
    void limitAcknowledged(Quantity quantity, LimitSide side);

private:
    void publish(AlarmKind kind, const QString &uid, const QString &name, Quantity quantity, LimitSide side,
                 std::optional<double> value, std::optional<double> limit);

    const MonitorSettings &m_limits;
    const AlarmSettings &m_settings;
    AlarmSink &m_sink;
    Clock m_clock;
};

// The event's names for the monitor's quantity and limit side.
AlarmQuantity alarmQuantityOf(Quantity quantity);
AlarmBound alarmBoundOf(LimitSide side);

} // namespace plova
