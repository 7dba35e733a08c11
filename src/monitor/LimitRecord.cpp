#include "monitor/LimitRecord.h"

#include "monitor/AppliedLimits.h"

namespace plova {

namespace {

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

QString storedOrNone(const std::optional<TagLimits> &limits)
{
    return limits ? limits->toStored() : QStringLiteral("none");
}

} // namespace

AlarmEvent barsInForceEvent(const QDateTime &time, const MonitorSettings &bars)
{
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
                      storedOrNone(before) + QStringLiteral(" -> ") + storedOrNone(after));
}

} // namespace plova
