// plova-monitor: polls one tag reader without windows and logs every reading
// of its registered tags, for running as a service.
#include "platform/ReaderLock.h"
#include "platform/VisibleText.h"
#include "service/MonitorService.h"
#include "service/ServiceOptions.h"
#include "service/ServicePlan.h"
#include "service/ServiceVerify.h"
#include "signals/SignalWatcher.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

// Used as the application name, as the prefix of every failure message and as the holder name
// taken for the reader lock.
const char *const kProgram = "plova-monitor";

// Writes the exit text unchanged, with no line break added, to standard error or output as the
// exit asks, and flushes before the process ends. It then turns the status into the process exit
// code.
int finish(const plova::ServiceExit &exit)
{
    std::FILE *out = exit.toStandardError ? stderr : stdout;
    std::fputs(exit.text.toLocal8Bit().constData(), out);
    std::fflush(out);
    return plova::exitCode(exit.status);
}

int fail(plova::ExitStatus status, const QString &why)
{
    // Always goes to standard error, prefixed with the program name and ended by a line break,
    // e.g. "plova-monitor: <why>\n".
    return finish(plova::ServiceExit{status, QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), why), true});
}

// One event per line, flushed at once: standard output is the journal. A
// control character in a name or a reason must neither end nor split it.
void printEvent(const QString &line)
{
    // The text is made visible before the break is appended, so the appended '\n' is the only
    // thing that can end the line.
    std::fputs(plova::visibleText(line).toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kProgram));
    QCoreApplication::setApplicationVersion(QStringLiteral(PLOVA_VERSION));

    // An exit from option parsing ends the program before any folder, data log or lock is touched.
    const auto options = plova::parseServiceOptions(QCoreApplication::arguments());
    if (const auto *exit = std::get_if<plova::ServiceExit>(&options))
        return finish(*exit);

    const plova::AppPaths paths = plova::AppPaths::fromDocuments();
    const plova::ServiceOptions &chosen = std::get<plova::ServiceOptions>(options);
    // Verify mode checks a data log and returns without planning or locking; an empty path means
    // the default data log file.
    if (chosen.verify)
        return finish(plova::verifyDataLog(chosen.verifyPath.isEmpty() ? paths.dataLogFile : chosen.verifyPath));
    const auto plan = plova::planService(paths, chosen);
    if (const auto *exit = std::get_if<plova::ServiceExit>(&plan))
        return finish(*exit);
    const plova::ServicePlan &service = std::get<plova::ServicePlan>(plan);
    if (const std::optional<plova::ServiceExit> exit = plova::prepareServiceDataLog(paths))
        return finish(*exit);

    // The lock is taken only once the plan and data log are ready, and stays held for the rest of
    // main. Only HeldElsewhere stops here; any other result goes on.
    plova::ReaderLock lock(paths.dataFolder, service.reader.key);
    if (lock.tryTake(QLatin1String(kProgram)) == plova::ReaderLock::Result::HeldElsewhere)
        return fail(plova::ExitStatus::ReaderBusy, plova::readerBusyText(service.reader.key, lock.holder()));

    plova::MonitorService monitor(paths, service, printEvent);
    plova::SignalWatcher watcher;
    // The monitor is the connection's context object. SIGINT is reported by name, and any other
    // caught number is reported as SIGTERM.
    QObject::connect(&watcher, &plova::SignalWatcher::caught, &monitor, [&](int number) {
        monitor.stop(number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
    });
    // run() blocks until the loop ends. Only PortUnavailable gets a message naming the link and
    // reader key; every other status maps straight to an exit code.
    const plova::ExitStatus status = monitor.run();
    if (status == plova::ExitStatus::PortUnavailable)
        return fail(
            status,
            QStringLiteral("cannot open %1 of reader %2").arg(plova::linkText(service.reader), service.reader.key));
    return plova::exitCode(status);
}
