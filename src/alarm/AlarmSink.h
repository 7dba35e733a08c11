#pragma once

#include "datalog/AlarmEvent.h"

namespace plova {

// Whoever takes alarm events as they happen.
class AlarmSink
{
public:
    virtual ~AlarmSink() = default;
    virtual void publish(AlarmEvent event) = 0;
};

} // namespace plova
