/*
 * Prepares a service run from the settings file. planService picks the reader and its tags and
 * loads the alarm, sub-zero and central settings. prepareServiceDataLog makes sure the data log
 * exists and opens for appending. Both return an exit built by failure, with a one-line message
 * for standard error, on the first check that fails.
 */
#include "service/ServicePlan.h"

#include "datalog/DataLog.h"
#include "registry/ReaderStore.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace plova {

namespace {

ServiceExit failure(ExitStatus status, const QString &why)
{
    return ServiceExit{status, QStringLiteral("plova-monitor: %1\n").arg(why), true};
}

// Used only in the unknown-reader message; an empty list gets its own wording.
QString knownReaders(const ReaderStore &store)
{
    QStringList keys;
    for (const ReaderRow &row : store.loadList())
        keys << row.key;
    return keys.isEmpty() ? QStringLiteral("the settings file lists no readers")
                          : QStringLiteral("the settings file lists %1").arg(keys.join(QStringLiteral(", ")));
}

// Asks the OS through access(W_OK) whether the calling process may write the path, encoded with
// QFile::encodeName.
bool isWritable(const QString &path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

} // namespace

std::variant<ServicePlan, ServiceExit> planService(const AppPaths &paths, const ServiceOptions &options)
{
    const IniFile settings(paths.settingsFile);
    // Without a settings file no reader can be found, so this ends with the unknown-reader status.
    if (!settings.exists())
        return failure(
            ExitStatus::UnknownReader,
            QStringLiteral("no settings file %1; set up a reader in plova-temperature first").arg(paths.settingsFile));

    ServicePlan plan;
    // No --reader given: the reader in use, as loaded by loadActiveReader.
    if (options.readerKey.isEmpty()) {
        if (!loadActiveReader(settings, plan.reader))
            return failure(ExitStatus::UnknownReader,
                           QStringLiteral("no reader is in use; choose one in plova-temperature or pass --reader"));
    } else {
        const ReaderStore store(settings);
        const std::optional<ReaderEntry> entry = store.read(options.readerKey);
        // The message names the known keys from knownReaders, or says that none are listed.
        if (!entry)
            return failure(ExitStatus::UnknownReader,
                           QStringLiteral("unknown reader %1; %2").arg(options.readerKey, knownReaders(store)));
        plan.reader = activeReaderOf(options.readerKey, *entry);
    }

    plan.alarm = loadAlarmSettings(settings);
    plan.monitor.subZero = readSubZero(settings);
    plan.central = loadCentralSettings(settings);
    const TagRegistry registry(settings);
    const bool all = options.tags == ServiceOptions::TagScope::All;
    // With the default scope, only the tags registered under this reader's key; with all, every
    // reader's tags, each UID once.
    plan.tags = all ? registry.loadForMonitoring() : registry.loadForReader(plan.reader.key);
    if (plan.tags.isEmpty())
        return failure(ExitStatus::NoTags,
                       all ? QStringLiteral("no registered tags; register them in plova-temperature")
                           : QStringLiteral("no tags registered for reader %1; register them in plova-temperature "
                                            "or pass --tags all")
                                 .arg(plan.reader.key));
    return plan;
}

std::optional<ServiceExit> prepareServiceDataLog(const AppPaths &paths)
{
    if (!QDir().mkpath(paths.dataFolder))
        return failure(ExitStatus::DataLogUnwritable,
                       QStringLiteral("cannot create the data folder %1").arg(paths.dataFolder));
    DataLog log(paths.dataLogFile);
    // Creation is not checked itself; the exists test after it decides.
    log.createIfMissing();
    if (!log.exists())
        return failure(ExitStatus::DataLogUnwritable,
                       QStringLiteral("cannot create the data log %1").arg(paths.dataLogFile));
    // Appending also writes the -wal and -shm files beside the log.
    if (!isWritable(paths.dataLogFile) || !isWritable(paths.dataFolder))
        return failure(ExitStatus::DataLogUnwritable,
                       QStringLiteral("the data log %1 is not writable").arg(paths.dataLogFile));
    QString reason;
    // Both the open and isAppendOpen must succeed; reason, filled by openAppend, goes into the
    // message.
    if (!log.openAppend(&reason) || !log.isAppendOpen())
        return failure(ExitStatus::DataLogUnwritable,
                       QStringLiteral("%1 cannot be opened as a data log (%2)").arg(paths.dataLogFile, reason));
    return std::nullopt;
}

QString linkText(const ActiveReader &reader)
{
    // Any mode other than TcpMode is printed as serial.
    if (reader.linkMode == TcpMode)
        return QStringLiteral("tcp %1:%2").arg(reader.address, reader.parameter);
    return QStringLiteral("serial %1 %2").arg(reader.address, reader.parameter);
}

} // namespace plova
