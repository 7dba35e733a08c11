#include "monitor/AlarmTracker.h"

namespace plova {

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

void AlarmTracker::limitChecked(const LimitCheck &check)
{
    LimitState &state = m_tags[check.uid][index(check.quantity, check.side)];
    state.lastValue = check.value;
    state.heard = true;
    if (!state.raised) {
        // The window's alarm stays set for the rest of the loop once its
        // extremes crossed; a new event needs the value itself beyond.
        if (check.crossed && beyondLimit(check.side, check.value, check.limit)) {
            state.raised = true;
            publish(AlarmKind::Raised, check.uid, check.name, check.quantity, check.side, check.value);
        }
        return;
    }
    const double band = deadband(check.quantity);
    const bool inside =
        check.side == LimitSide::Low ? check.value >= check.limit + band : check.value <= check.limit - band;
    if (inside) {
        state.raised = false;
        publish(AlarmKind::Cleared, check.uid, check.name, check.quantity, check.side, check.value);
    }
}

void AlarmTracker::alarmConfirmed(const QString &uid, const QString &name, Quantity quantity, LimitSide side)
{
    const auto tag = m_tags.constFind(uid);
    std::optional<double> value;
    if (tag != m_tags.cend() && (*tag)[index(quantity, side)].heard)
        value = (*tag)[index(quantity, side)].lastValue;
    publish(AlarmKind::Acknowledged, uid, name, quantity, side, value);
}

void AlarmTracker::limitAcknowledged(Quantity quantity, LimitSide side)
{
    publish(AlarmKind::Acknowledged, QString(), QString(), quantity, side, std::nullopt);
}

void AlarmTracker::publish(AlarmKind kind, const QString &uid, const QString &name, Quantity quantity, LimitSide side,
                           std::optional<double> value)
{
    AlarmEvent event;
    event.time = m_clock();
    event.uid = uid;
    event.name = name;
    event.kind = kind;
    event.quantity = alarmQuantityOf(quantity);
    event.bound = alarmBoundOf(side);
    event.value = value;
    event.limit = limitOf(limitsOf(m_limits, quantity), side);
    m_sink.publish(std::move(event));
}

} // namespace plova
