/*
 * Records tag-registry changes as audit rows. Tag edits are compared by UID between a before list
 * and an after list. A clear records the emptied log, then the tag list before and the tag list
 * read back from the settings file.
 */
#include "ui/RegistryAudit.h"

#include "alarm/AuditRecord.h"
#include "registry/ClearTagsAndReadings.h"
#include "settings/AppContext.h"

#include <QHash>
#include <QStringList>

namespace plova {

namespace {

// Tags A with UID 01 and B with UID 02 give "A,01; B,02". An empty list gives an empty string.
QString tagListText(const QList<TagEntry> &tags)
{
    QStringList texts;
    for (const TagEntry &tag : tags)
        texts << tag.name + QLatin1Char(',') + tag.uid;
    return texts.join(QStringLiteral("; "));
}

// If a UID appears twice, the later entry overwrites the earlier one, so the last name wins.
QHash<QString, QString> namesByUid(const QList<TagEntry> &tags)
{
    QHash<QString, QString> names;
    for (const TagEntry &tag : tags)
        names.insert(tag.uid, tag.name);
    return names;
}

} // namespace

QList<TagEntry> registeredTags(const AppContext &context)
{
    return TagRegistry(IniFile(context.paths.settingsFile)).loadForMonitoring();
}

void auditTagEdits(const AppContext &context, const QList<TagEntry> &before, const QList<TagEntry> &after)
{
    const QHash<QString, QString> old = namesByUid(before);
    const QHash<QString, QString> now = namesByUid(after);
    // Every UID that was already present produces a "tag renamed" row, whether or not its name
    // changed.
    for (const TagEntry &tag : after) {
        if (!old.contains(tag.uid))
            auditNow(context, {QStringLiteral("tag registered"), tag.uid, QString(), tag.name});
        else
            auditNow(context, {QStringLiteral("tag renamed"), tag.uid, old.value(tag.uid), tag.name});
    }
    // Removals are found the other way round: UIDs in before that are missing from after.
    for (const TagEntry &tag : before)
        if (!now.contains(tag.uid))
            auditNow(context, {QStringLiteral("tag removed"), tag.uid, tag.name, QString()});
}

void auditClear(const AppContext &context, const QString &what, const QList<TagEntry> &before,
                const ClearOutcome &outcome)
{
    // Even an empty log's emptying is recorded: its chain starts again.
    if (outcome.readingsRemoved)
        auditNow(context, {QStringLiteral("data log emptied"), QString(),
                           QStringLiteral("%1 readings").arg(outcome.readingsDeleted), QString()});
    // The after list is read again from the settings file, not passed in, so the row shows what
    // the file now holds.
    auditNow(context, {what, QString(), tagListText(before), tagListText(registeredTags(context))});
}

} // namespace plova
