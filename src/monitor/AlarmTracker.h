#pragma once

#include "alarm/AlarmSink.h"
#include "monitor/TagAlarmListener.h"
#include "settings/AlarmSettings.h"
#include "settings/MonitorSettings.h"

#include <QDateTime>
#include <QHash>
#include <array>
#include <functional>

namespace plova {

// Turns the tag chart windows' limit checks into journal events: raised when
// a check raises a window's alarm while the value is beyond the limit,
// cleared once the value is back inside by the deadband, so a value hovering
// at a limit is raised once; acknowledged when a confirm button is pressed.
class AlarmTracker : public TagAlarmListener
{
public:
    using Clock = std::function<QDateTime()>;

    AlarmTracker(const MonitorSettings &limits, const AlarmSettings &settings, AlarmSink &sink, Clock clock);

    // A new loop: every limit starts inside.
    void startLoop() { m_tags.clear(); }

    void limitChecked(const LimitCheck &check) override;
    void alarmConfirmed(const QString &uid, const QString &name, Quantity quantity, LimitSide side) override;
    // A confirm button of the main window, which stands for every tag.
    void limitAcknowledged(Quantity quantity, LimitSide side);

private:
    struct LimitState
    {
        bool raised = false;
        double lastValue = 0;
        bool heard = false;
    };
    using TagLimits = std::array<LimitState, 4>;

    static int index(Quantity quantity, LimitSide side) { return int(quantity) * 2 + int(side); }
    double deadband(Quantity quantity) const;
    void publish(AlarmKind kind, const QString &uid, const QString &name, Quantity quantity, LimitSide side,
                 std::optional<double> value);

    const MonitorSettings &m_limits;
    const AlarmSettings &m_settings;
    AlarmSink &m_sink;
    Clock m_clock;
    QHash<QString, TagLimits> m_tags;
};

// The event's names for the monitor's quantity and limit side.
AlarmQuantity alarmQuantityOf(Quantity quantity);
AlarmBound alarmBoundOf(LimitSide side);

} // namespace plova
