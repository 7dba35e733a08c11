/*
 * Turns the limit events raised by the tags' judges into journal AlarmEvents stamped with the
 * injected clock, and keeps per-run state for the four limit bars, one for each quantity and side.
 * barCrossed collects each distinct tag whose reading went beyond a bar. limitAcknowledged then
 * publishes one Acknowledged event per collected tag and marks the bar, so later crossings add
 * nothing until startLoop clears all four bars. Every event reaches the sink through publish.
 */
#include "monitor/AlarmTracker.h"

#include <utility>

namespace plova {

// Any quantity other than Temperature maps to Humidity.
AlarmQuantity alarmQuantityOf(Quantity quantity)
{
    return quantity == Quantity::Temperature ? AlarmQuantity::Temperature : AlarmQuantity::Humidity;
}

AlarmBound alarmBoundOf(LimitSide side) { return side == LimitSide::Low ? AlarmBound::Low : AlarmBound::High; }

AlarmTracker::AlarmTracker(const MonitorSettings &limits, const AlarmSettings &settings, AlarmSink &sink, Clock clock)
    : m_limits(limits),
      m_settings(settings),
      m_sink(sink),
      m_clock(std::move(clock))
{
}

double AlarmTracker::deadband(Quantity quantity) const
{
    return quantity == Quantity::Temperature ? m_settings.temperatureDeadband : m_settings.humidityDeadband;
}

void AlarmTracker::limitEvent(const TagLimitEvent &event)
{
    publish(event.kind, event.uid, event.name, event.quantity, event.side, event.value, event.limit, {}, event.comment);
}

// Resets all four bars: raisers are emptied and acknowledged flags cleared.
void AlarmTracker::startLoop() { m_bars = {}; }

void AlarmTracker::barCrossed(Quantity quantity, LimitSide side, const QString &uid, const QString &name, double value)
{
    BarAlarm &alarm = bar(quantity, side);
    // An acknowledged bar ignores crossings until startLoop resets it.
    if (alarm.acknowledged)
        return;
    // One entry per UID, so a tag that crosses again keeps the value of its first crossing.
    for (const Raiser &raiser : alarm.raisers)
        if (raiser.uid == uid)
            return;
    alarm.raisers.append({uid, name, value});
}

void AlarmTracker::limitAcknowledged(Quantity quantity, LimitSide side, const QString &comment)
{
    BarAlarm &alarm = bar(quantity, side);
    // A confirm with no raisers publishes nothing and does not mark the bar, and a repeated
    // confirm is ignored.
    if (alarm.acknowledged || alarm.raisers.isEmpty())
        return;
    alarm.acknowledged = true;
    // std::exchange empties the list before publishing, so raisers() reads empty afterwards. Each
    // event carries the bar's limit from m_limits, not any limit of the tag's own.
    for (const Raiser &raiser : std::exchange(alarm.raisers, {}))
        publish(AlarmKind::Acknowledged, raiser.uid, raiser.name, quantity, side, raiser.value,
                limitOf(limitsOf(m_limits, quantity), side), QString::fromLatin1(kMainWindowDetail), comment);
}

void AlarmTracker::publish(AlarmKind kind, const QString &uid, const QString &name, Quantity quantity, LimitSide side,
                           std::optional<double> value, std::optional<double> limit, const QString &detail,
                           const QString &comment)
{
    AlarmEvent event;
    // The time is taken when the event is published, not when the reading was made.
    event.time = m_clock();
    event.uid = uid;
    event.name = name;
    event.kind = kind;
    event.quantity = alarmQuantityOf(quantity);
    event.bound = alarmBoundOf(side);
    event.value = value;
    event.limit = limit;
    event.detail = detail;
    event.comment = comment;
    m_sink.publish(std::move(event));
}

} // namespace plova
