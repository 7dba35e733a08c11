/*
 * Judges each reading of a tag against its applied limits, keeping one LimitState for each
 * quantity and side. judge passes on only values the reading rule accepts and that have extremes.
 * judgeValue then decides the crossing through limitCrossed and sets the mark through markAlarm,
 * and with a listener it journals raised and cleared events. confirm turns a set mark into a
 * confirmed one and tells the listener. startLoop resets the journal state and the delay timers,
 * but leaves the alarm and confirmed marks as they are.
 */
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
        for (LimitSide side : kLimitSides) {
            quantity.of(side).raised = false;
            quantity.of(side).beyondSince.reset();
        }
    }
}

void TagAlarmJudge::setOwnLimits(const std::optional<TagLimits> &own)
{
    m_own = own;
    // A delay counts from the first reading judged against the new limits.
    for (QuantityState &quantity : m_quantities)
        for (LimitSide side : kLimitSides)
            quantity.of(side).beyondSince.reset();
}

ReadingVerdict TagAlarmJudge::judge(const TagChartReading &reading, const MonitorSettings &settings)
{
    ReadingVerdict verdict;
    for (Quantity quantity : kQuantities) {
        const double value = reading.value(quantity);
        const std::optional<Extremes> &extremes = reading.extremes(quantity);
        // A quantity whose value fails the rule, or that has no extremes in this reading, keeps an
        // empty verdict.
        if (countsAsReading(settings, quantity, value) && extremes)
            verdict[std::size_t(quantity)] =
                judgeValue(quantity, value, *extremes, limits(settings, quantity), reading);
    }
    return verdict;
}

QuantityVerdict TagAlarmJudge::judgeValue(Quantity quantity, double value, const Extremes &extremes,
                                          const AppliedLimits &limits, const TagChartReading &reading)
{
    QuantityState &s = state(quantity);
    // Saved before judging, so a later acknowledgement names the limits this reading used.
    m_lastLimits[std::size_t(quantity)] = limits;
    QuantityVerdict verdict{extremes, limits, {}, {}};
    for (LimitSide side : kLimitSides) {
        const bool beyond =
            limitCrossed(s.of(side), side, limits.of(side), value, verdict.extreme(side), reading.now.msecs);
        (side == LimitSide::Low ? verdict.low : verdict.high) = markAlarm(s.of(side), beyond);
    }
    // Without a listener, neither latest nor heard is updated, so latest() stays empty for such a
    // run.
    if (m_listener) {
        s.latest = value;
        s.heard = true;
        for (LimitSide side : kLimitSides)
            journal(quantity, side, value, limits.of(side), verdict.of(side).crossed, reading.name);
    }
    return verdict;
}

// Without a delay, the run's extreme decides; with one, the values must have
// stayed beyond the limit for the whole delay.
bool TagAlarmJudge::limitCrossed(LimitState &limit, LimitSide side, const std::optional<double> &at, double value,
                                 double extreme, qint64 now)
{
    if (!at)
        return false;
    // Only a tag's own limits carry a delay; without them a crossing counts at once. For example,
    // delayMinutes 5 gives 300000 ms.
    const qint64 delayMs = m_own ? qint64(m_own->delayMinutes) * 60 * 1000 : 0;
    if (delayMs == 0)
        return beyondLimit(side, extreme, *at);
    // A single value back inside restarts the delay. Beyond since t=0, a 5-minute delay gives
    // false at t=200000 and true at t=300000.
    if (!beyondLimit(side, value, *at)) {
        limit.beyondSince.reset();
        return false;
    }
    if (!limit.beyondSince)
        limit.beyondSince = now;
    return now - *limit.beyondSince >= delayMs;
}

LimitVerdict TagAlarmJudge::markAlarm(LimitState &limit, bool crossed)
{
    LimitVerdict verdict;
    verdict.crossed = crossed;
    verdict.confirmed = limit.confirmed;
    if (crossed) {
        // markAlarm never clears the mark; only confirm does. renewed is also true for a confirmed
        // limit crossed again, so its message is rewritten.
        verdict.alarmSet = !limit.alarm;
        verdict.renewed = !limit.alarm || limit.confirmed;
        limit.alarm = true;
    }
    return verdict;
}

void TagAlarmJudge::journal(Quantity quantity, LimitSide side, double value, const std::optional<double> &limit,
                            bool crossed, const QString &name)
{
    LimitState &s = state(quantity).of(side);
    if (!s.raised) {
        // The alarm mark stays set for the rest of the run once the extremes
        // crossed; a new event needs the value itself beyond.
        if (crossed && beyondLimit(side, value, *limit)) {
            s.raised = true;
            tell(AlarmKind::Raised, name, quantity, side, value, limit);
        }
        return;
    }
    // A limit no longer set ends its alarm as a value back inside would.
    const double band = m_listener->deadband(quantity);
    // Example: with a high limit of 30 and a deadband of 0.5, the alarm clears only once a value
    // is 29.5 or less.
    const bool inside = !limit || (side == LimitSide::Low ? value >= *limit + band : value <= *limit - band);
    if (inside) {
        s.raised = false;
        tell(AlarmKind::Cleared, name, quantity, side, value, limit);
    }
}

std::optional<double> TagAlarmJudge::latest(Quantity quantity) const
{
    const QuantityState &s = m_quantities[std::size_t(quantity)];
    return s.heard ? std::optional(s.latest) : std::nullopt;
}

bool TagAlarmJudge::confirm(Quantity quantity, LimitSide side, const QString &comment)
{
    QuantityState &s = state(quantity);
    LimitState &limit = s.of(side);
    // Confirming clears the mark and sets confirmed; a later crossing sets the mark again through
    // markAlarm.
    if (!limit.alarm)
        return false;
    limit.confirmed = true;
    limit.alarm = false;
    if (m_listener)
        tell(AlarmKind::Acknowledged, m_name, quantity, side, latest(quantity), lastLimit(quantity, side), comment);
    return true;
}

void TagAlarmJudge::tell(AlarmKind kind, const QString &name, Quantity quantity, LimitSide side,
                         std::optional<double> value, std::optional<double> limit, const QString &comment)
{
    // Reached only with a listener set: journal runs only when m_listener is set, and confirm
    // checks it first.
    m_listener->limitEvent({kind, m_uid, name, quantity, side, value, limit, comment});
}

} // namespace plova
