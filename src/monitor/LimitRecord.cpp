/*
 * Writes and reads the journal's records of which limits were in force. Start records carry the
 * bars, with an empty UID, or a tag's own limits, in TagLimits' stored text. Change records carry
 * "before -> after", with "none" standing for no limits of its own. recordedLimitPeriods replays
 * these records for one tag into periods of the limits that judged it.
 */
#include "monitor/LimitRecord.h"

#include "monitor/AppliedLimits.h"

namespace plova {

namespace {

// Only the time, kind, tag and detail are set; the quantity, value and limit keep their defaults.
AlarmEvent limitEvent(const QDateTime &time, AlarmKind kind, const QString &uid, const QString &name,
                      const QString &detail)
{
    AlarmEvent event;
    event.time = time;
    event.kind = kind;
    event.uid = uid;
    event.name = name;
    event.detail = detail;
    return event;
}

const QString kNoLimits = QStringLiteral("none");
const QString kChangeArrow = QStringLiteral(" -> ");

QString storedOrNone(const std::optional<TagLimits> &limits) { return limits ? limits->toStored() : kNoLimits; }

// A change's after-value: no limits of its own ("none"), its limits, or
// nothing when the detail is not a change.
std::optional<std::optional<TagLimits>> changedTo(const QString &detail)
{
    // Splits at the first " -> ", and the text after it is the after-value. An unreadable
    // after-value yields nullopt.
    const qsizetype arrow = detail.indexOf(kChangeArrow);
    if (arrow < 0)
        return std::nullopt;
    const QString after = detail.mid(arrow + kChangeArrow.size());
    // "X -> none" yields an engaged result holding no limits, meaning the tag went back to the
    // bars. This differs from nullopt, which means no change.
    if (after == kNoLimits)
        return std::optional<TagLimits>();
    if (const std::optional<TagLimits> limits = TagLimits::parse(after))
        return limits;
    return std::nullopt;
}

LimitPeriod periodOf(const QDateTime &time, const TagLimits &limits)
{
    return {time.toMSecsSinceEpoch(),
            {limits.temperatureLow, limits.temperatureHigh},
            {limits.humidityLow, limits.humidityHigh}};
}

} // namespace

AlarmEvent barsInForceEvent(const QDateTime &time, const MonitorSettings &bars)
{
    // Passing no limits of its own makes limitsInForce return the bars.
    return limitEvent(time, AlarmKind::LimitsInForce, QString(), QString(), limitsInForce(bars, {}).toStored());
}

AlarmEvent tagLimitsInForceEvent(const QDateTime &time, const QString &uid, const QString &name,
                                 const TagLimits &limits)
{
    return limitEvent(time, AlarmKind::LimitsInForce, uid, name, limits.toStored());
}

AlarmEvent tagLimitsChangedEvent(const QDateTime &time, const QString &uid, const QString &name,
                                 const std::optional<TagLimits> &before, const std::optional<TagLimits> &after)
{
    return limitEvent(time, AlarmKind::LimitsChanged, uid, name,
                      storedOrNone(before) + kChangeArrow + storedOrNone(after));
}

LimitPeriods recordedLimitPeriods(const QList<AlarmEvent> &journal, const QString &uid, const MonitorSettings &barsNow)
{
    LimitPeriods periods;
    std::optional<TagLimits> own;
    // The bars start from the current settings and are used until a bar record in the journal
    // replaces them.
    TagLimits bars = limitsInForce(barsNow, std::nullopt);
    // Walks from the journal's last row to its first, so periods are appended in that order.
    for (auto it = journal.crbegin(); it != journal.crend(); ++it) {
        const AlarmEvent &row = *it;
        // UIDs are compared ignoring case, so "ab12" matches "AB12".
        const bool ofTag = row.uid.compare(uid, Qt::CaseInsensitive) == 0;
        // An empty UID marks a record of the bars rather than of a tag.
        if (row.kind == AlarmKind::LimitsInForce && row.uid.isEmpty()) {
            const std::optional<TagLimits> started = TagLimits::parse(row.detail);
            // A record with unreadable details is skipped: it neither changes the state nor adds a
            // period.
            if (!started)
                continue;
            bars = *started;
        } else if (row.kind == AlarmKind::LimitsInForce && ofTag) {
            const std::optional<TagLimits> started = TagLimits::parse(row.detail);
            if (!started)
                continue;
            own = started;
        } else if (row.kind == AlarmKind::LimitsChanged && ofTag) {
            const std::optional<std::optional<TagLimits>> after = changedTo(row.detail);
            if (!after)
                continue;
            // A change to "none" clears own, so the following periods use the bars until the tag's
            // own limits are recorded again.
            own = *after;
        } else {
            continue;
        }
        // A start writes its bars first, then the tag's own limits of the same moment.
        appendLimitPeriod(periods, periodOf(row.time, own ? *own : bars));
    }
    return periods;
}

} // namespace plova
