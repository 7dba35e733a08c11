#include "monitor/TagAlarmJudge.h"

#include "monitor/ReadingRule.h"

namespace plova {

TagAlarmJudge::TagAlarmJudge(QString name, QString uid)
    : m_name(std::move(name)),
      m_uid(std::move(uid))
{
}

void TagAlarmJudge::startLoop(TagAlarmListener *listener)
{
    m_listener = listener;
    for (QuantityState &quantity : m_quantities) {
        quantity.heard = false;
        quantity.low.raised = quantity.high.raised = false;
    }
}

ReadingVerdict TagAlarmJudge::judge(const TagChartReading &reading, const MonitorSettings &settings)
{
    ReadingVerdict verdict;
    for (Quantity quantity : kQuantities) {
        const double value = reading.value(quantity);
        const std::optional<Extremes> &extremes = reading.extremes(quantity);
        if (countsAsReading(settings, quantity, value) && extremes)
            verdict[std::size_t(quantity)] =
                judgeValue(quantity, value, *extremes, limitsOf(settings, quantity), reading.name);
    }
    return verdict;
}

QuantityVerdict TagAlarmJudge::judgeValue(Quantity quantity, double value, const Extremes &extremes,
                                          const Limits &limits, const QString &name)
{
    QuantityState &s = state(quantity);
    QuantityVerdict verdict{extremes, limits, {}, {}};
    verdict.low = markAlarm(s.low, beyondLimit(LimitSide::Low, extremes.lowest, limits.low));
    verdict.high = markAlarm(s.high, beyondLimit(LimitSide::High, extremes.highest, limits.high));
    if (m_listener) {
        s.latest = value;
        s.heard = true;
        journal(quantity, LimitSide::Low, value, limits.low, verdict.low.crossed, name);
        journal(quantity, LimitSide::High, value, limits.high, verdict.high.crossed, name);
    }
    return verdict;
}

LimitVerdict TagAlarmJudge::markAlarm(LimitState &limit, bool crossed)
{
    LimitVerdict verdict;
    verdict.crossed = crossed;
    verdict.confirmed = limit.confirmed;
    if (crossed) {
        verdict.alarmSet = !limit.alarm;
        verdict.renewed = !limit.alarm || limit.confirmed;
        limit.alarm = true;
    }
    return verdict;
}

void TagAlarmJudge::journal(Quantity quantity, LimitSide side, double value, int limit, bool crossed,
                            const QString &name)
{
    LimitState &s = state(quantity).of(side);
    if (!s.raised) {
        // The alarm mark stays set for the rest of the run once the extremes
        // crossed; a new event needs the value itself beyond.
        if (crossed && beyondLimit(side, value, limit)) {
            s.raised = true;
            tell(AlarmKind::Raised, name, quantity, side, value);
        }
        return;
    }
    const double band = m_listener->deadband(quantity);
    const bool inside = side == LimitSide::Low ? value >= limit + band : value <= limit - band;
    if (inside) {
        s.raised = false;
        tell(AlarmKind::Cleared, name, quantity, side, value);
    }
}

bool TagAlarmJudge::confirm(Quantity quantity, LimitSide side)
{
    QuantityState &s = state(quantity);
    LimitState &limit = s.of(side);
    if (!limit.alarm)
        return false;
    limit.confirmed = true;
    limit.alarm = false;
    if (m_listener)
        tell(AlarmKind::Acknowledged, m_name, quantity, side, s.heard ? std::optional(s.latest) : std::nullopt);
    return true;
}

void TagAlarmJudge::tell(AlarmKind kind, const QString &name, Quantity quantity, LimitSide side,
                         std::optional<double> value)
{
    m_listener->limitEvent({kind, m_uid, name, quantity, side, value});
}

} // namespace plova
