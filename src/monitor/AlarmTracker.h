#pragma once

#include "alarm/AlarmSink.h"
#include "monitor/TagAlarmListener.h"
#include "settings/AlarmSettings.h"
#include "settings/MonitorSettings.h"

#include <QDateTime>
#include <QList>
#include <array>
#include <functional>

namespace plova {

// Turns the tags' limit alarms, as their judges raise, clear and confirm
// them, into journal events with their time and limit. A confirm button of
// the main window acknowledges its limit bar's alarm: one event for each tag
// whose reading raised it, with that reading's value, and nothing once the
// alarm is acknowledged, as the window keeps it silent for the rest of the run.
class AlarmTracker : public TagAlarmListener
{
public:
    using Clock = std::function<QDateTime()>;

    AlarmTracker(const MonitorSettings &limits, const AlarmSettings &settings, AlarmSink &sink, Clock clock);

    double deadband(Quantity quantity) const override;
    void limitEvent(const TagLimitEvent &event) override;
    // A run starts: no bar alarm raised or acknowledged.
    void startLoop();
    // A reading beyond a limit bar, which raises the bar's alarm.
    void barCrossed(Quantity quantity, LimitSide side, const QString &uid, const QString &name, double value);
    // A confirm button of the main window, with the operator's comment.
    void limitAcknowledged(Quantity quantity, LimitSide side, const QString &comment = {});

    // A tag whose reading raised a bar's alarm, with that reading's value.
    struct Raiser
    {
        QString uid;
        QString name;
        double value;
    };
    // Whose readings raised the bar's alarm, until it is acknowledged.
    const QList<Raiser> &raisers(Quantity quantity, LimitSide side) const
    {
        return m_bars[std::size_t(quantity) * 2 + std::size_t(side)].raisers;
    }

private:
    struct BarAlarm
    {
        QList<Raiser> raisers;
        bool acknowledged = false;
    };

    BarAlarm &bar(Quantity quantity, LimitSide side) { return m_bars[std::size_t(quantity) * 2 + std::size_t(side)]; }
    void publish(AlarmKind kind, const QString &uid, const QString &name, Quantity quantity, LimitSide side,
                 std::optional<double> value, std::optional<double> limit, const QString &detail = {},
                 const QString &comment = {});

    const MonitorSettings &m_limits;
    const AlarmSettings &m_settings;
    AlarmSink &m_sink;
    Clock m_clock;
    std::array<BarAlarm, 4> m_bars;
};

// The event's names for the monitor's quantity and limit side.
AlarmQuantity alarmQuantityOf(Quantity quantity);
AlarmBound alarmBoundOf(LimitSide side);

} // namespace plova
