#pragma once

#include "datalog/AuditTrail.h"

namespace plova {

struct AppContext;

// What changed, as the audit trail keeps it.
struct AuditChange
{
    QString what;
    QString subject;
    QString oldValue;
    QString newValue;

    // A change that changes nothing is not recorded.
    bool changesSomething() const { return oldValue != newValue; }
};

// The change made now, by the user running this program.
AuditEntry auditEntry(const AppContext &context, const AuditChange &change);

// One change made through a window written to the data log's audit trail at
// once; waits up to kAuditWaitMs for another program's lock. A change that
// changes nothing writes nothing. False when it could not be written.
inline constexpr int kAuditWaitMs = 1000;
bool auditNow(const AppContext &context, const AuditChange &change);

} // namespace plova
