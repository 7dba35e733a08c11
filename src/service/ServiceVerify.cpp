/*
 * Maps the chain verdict to an exit: intact and altered logs print the verdict to standard output,
 * while an unreadable log prints it, prefixed, to standard error.
 */
#include "service/ServiceVerify.h"

#include "datalog/LogChain.h"

namespace plova {

ServiceExit verifyDataLog(const QString &path)
{
    const ChainVerdict verdict = verifyChain(path);
    const QString line = verdict.text() + u'\n';
    if (verdict.intact())
        return ServiceExit{ExitStatus::Stopped, line, false};
    if (verdict.outcome == ChainVerdict::Outcome::Unreadable)
        return ServiceExit{ExitStatus::DataLogUnwritable, QStringLiteral("plova-monitor: ") + line, true};
    return ServiceExit{ExitStatus::DataLogAltered, line, false};
}

} // namespace plova
