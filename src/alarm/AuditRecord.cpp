/*
 * Builds an audit entry with the current local time, the process's login name and the program, and
 * writes it through an AuditTrail that exists only for this one call.
 */
#include "alarm/AuditRecord.h"

#include "alarm/LoginName.h"
#include "settings/AppContext.h"

namespace plova {

AuditEntry auditEntry(const AppContext &context, const AuditChange &change)
{
    return {0,
            QDateTime::currentDateTime(),
            loginName(),
            context.program,
            change.what,
            change.subject,
            change.oldValue,
            change.newValue};
}

bool auditNow(const AppContext &context, const AuditChange &change)
{
    if (!change.changesSomething())
        return true;
    AuditTrail trail(context.paths.dataLogFile);
    trail.record(auditEntry(context, change));
    trail.close(kAuditWaitMs);
    // The change counts as written only if nothing was still waiting once the close had run.
    return trail.waiting() == 0;
}

} // namespace plova
