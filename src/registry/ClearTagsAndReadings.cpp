/*
 * Clears the registered tags and the data log's readings as one step. The log deletion is started
 * first and held open, the tags are then cleared in the settings file, and only then is the
 * deletion committed. The settings file is read beforehand so it can be written back if that
 * commit fails. Each exit returns a ClearOutcome whose flags and message tell the operator which
 * of the two actually happened.
 */
#include "registry/ClearTagsAndReadings.h"

#include "datalog/DataLog.h"
#include "platform/FileReplace.h"
#include "registry/TagRegistry.h"
#include "settings/IniFile.h"

#include <optional>

namespace plova {

namespace {

const QString kNothingCleared = QStringLiteral("Nothing was cleared.");

// A busy log gets its own advice to retry; any other failure quotes the deletion's own reason.
QString logFailureText(const DataLog::Deletion &deletion)
{
    if (deletion.busy())
        return QStringLiteral("The data log is in use by another program. %1 Try again once it is free.")
            .arg(kNothingCleared);
    return QStringLiteral("The data log cannot be cleared (%1). %2").arg(deletion.failure(), kNothingCleared);
}

} // namespace

ClearOutcome clearTagsAndReadings(const QString &settingsFile, const QString &dataLogFile)
{
    // A failure reported before anything else runs means the deletion did not start, so the
    // outcome reports neither part removed.
    const std::unique_ptr<DataLog::Deletion> deletion = DataLog(dataLogFile).beginDeleteAll();
    if (!deletion->failure().isEmpty())
        return {false, false, logFailureText(*deletion)};

    // The settings file as it is now, to put back; nothing when it is missing.
    const std::optional<QByteArray> before = readWholeFile(settingsFile);
    QString saveFailure;
    // The write-failure callback records why a save failed; when clearAll fails with no reason
    // recorded, the file is taken to be unreadable.
    const IniFile settings(settingsFile, [&](const QString &, const QString &reason) { saveFailure = reason; });
    if (!TagRegistry(settings).clearAll()) {
        const QString why = saveFailure.isEmpty() ? QStringLiteral("Cannot read %1.").arg(settingsFile)
                                                  : writeFailureText(settingsFile, saveFailure);
        return {false, false, why + QLatin1Char(' ') + kNothingCleared};
    }
    // The only path where both go; readingsDeleted carries the count the log held.
    if (deletion->commit())
        return {true, true, QString(), deletion->readingsDeleted()};

    QString restoreFailure;
    // Without a saved copy (the file was missing before) there is nothing to put back, and this
    // ends the same as a successful restore.
    if (!before || replaceFile(settingsFile, *before, &restoreFailure))
        return {false, false, logFailureText(*deletion)};
    // The one case where the two flags differ: tags gone, readings kept.
    return {true, false,
            QStringLiteral("The data log cannot be cleared (%1), and %2 could not be put back as it was (%3): the "
                           "tags are no longer registered, but the data log keeps its readings.")
                .arg(deletion->failure(), settingsFile, restoreFailure)};
}

} // namespace plova
