#pragma once

#include "monitor/Quantity.h"

#include <QString>

namespace plova {

// One value a tag chart checked against one of its limits.
struct LimitCheck
{
    const QString &uid;
    const QString &name;
    Quantity quantity;
    LimitSide side;
    double value;
    int limit;
    // The check raised the chart's alarm of this limit.
    bool crossed;
};

// What a tag chart's alarms tell whoever keeps their record.
class TagAlarmListener
{
public:
    virtual ~TagAlarmListener() = default;
    // Every value the chart counts, for each of its two limits.
    virtual void limitChecked(const LimitCheck &check) = 0;
    // The operator confirmed the chart's alarm of that limit.
    virtual void alarmConfirmed(const QString &uid, const QString &name, Quantity quantity, LimitSide side) = 0;
};

} // namespace plova
