#pragma once

#include "datalog/AlarmEvent.h"
#include "monitor/Quantity.h"

#include <QString>
#include <optional>

namespace plova {

// A tag's limit alarm raised, cleared or acknowledged, as its judge tells it.
struct TagLimitEvent
{
    AlarmKind kind;
    const QString &uid;
    const QString &name;
    Quantity quantity;
    LimitSide side;
    // The tag's latest value of the quantity, when it has one.
    std::optional<double> value;
    // The limit the alarm is about, as it applied to the tag.
    std::optional<double> limit;
    // Why the operator acknowledged it, when asked.
    QString comment = {};
};

// Whoever keeps the record of the tags' limit alarms.
class TagAlarmListener
{
public:
    virtual ~TagAlarmListener() = default;
    // How far back inside its limit a value has to come to clear an alarm,
    // so that a value hovering at a limit is raised once.
    virtual double deadband(Quantity quantity) const = 0;
    virtual void limitEvent(const TagLimitEvent &event) = 0;
};

} // namespace plova
