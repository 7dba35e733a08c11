/*
 * Records changes to tags' own limits in both the audit trail and the alarm journal. editTagLimits
 * runs the dialog, which has already written the settings file by the time it is accepted, then
 * tells the running loop and records the change. TagLimitsRemovalRecord takes a snapshot of every
 * tag's stored limits and names before a registry edit, so that journalRemoved, called after the
 * edit, can record each limit set the edit dropped as changed to none.
 */
#include "ui/TagLimitsCommand.h"

#include "alarm/AlarmDispatcher.h"
#include "alarm/AuditRecord.h"
#include "monitor/LimitRecord.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/TagLimitStore.h"
#include "ui/MessageBoxes.h"
#include "ui/TagLimitsDialog.h"
#include "ui/TagMonitor.h"

#include <QDateTime>

namespace plova {

namespace {

// A tag's own limits as the audit trail keeps them: as stored, empty for none.
void auditTagLimits(const AppContext &context, const QString &uid, const std::optional<TagLimits> &before,
                    const std::optional<TagLimits> &after)
{
    // A missing limit set is recorded as an empty string, so a removal reads as stored text before
    // and nothing after.
    const auto stored = [](const std::optional<TagLimits> &limits) { return limits ? limits->toStored() : QString(); };
    auditNow(context, {QStringLiteral("tag limits"), uid, stored(before), stored(after)});
}

} // namespace

void editTagLimits(QWidget &parent, const AppContext &context, TagMonitor *monitor, const QString &uid,
                   const QString &name)
{
    TagLimitsDialog dialog(context.paths.settingsFile, uid, name, context.monitor.subZero, &parent);
    const std::optional<TagLimits> before = dialog.limits();
    // Nothing is recorded on Cancel, or when OK left the limits as they were, for example when OK
    // is pressed on unchanged fields.
    if (dialog.exec() != QDialog::Accepted || dialog.limits() == before)
        return;
    // A null monitor skips only the notice to the loop; the audit and the journal entries still
    // follow.
    if (monitor)
        monitor->tagLimitsChanged(uid, dialog.limits());
    auditTagLimits(context, uid, before, dialog.limits());
    const AlarmEvent change = tagLimitsChangedEvent(QDateTime::currentDateTime(), uid, name, before, dialog.limits());
    // By now the new limits are already stored, so a failed journal write is reported to the
    // operator, not undone.
    if (!journalNow(context.paths.dataLogFile, change))
        showMessage(&parent, QStringLiteral("The new limits are in force, but the alarm journal cannot be written, "
                                            "so the change is not recorded."));
}

TagLimitsRemovalRecord::TagLimitsRemovalRecord(const AppContext &context)
    : m_context(context),
      m_before(TagLimitStore(IniFile(context.paths.settingsFile)).loadAll())
{
    // A UID with no entry here gets an empty name in the journal, since QHash::value returns a
    // default string.
    for (const TagEntry &tag : TagRegistry(IniFile(context.paths.settingsFile)).loadForMonitoring())
        m_names.insert(tag.uid.toUpper(), tag.name);
}

void TagLimitsRemovalRecord::journalRemoved() const
{
    const QHash<QString, TagLimits> after = TagLimitStore(IniFile(m_context.paths.settingsFile)).loadAll();
    const QDateTime now = QDateTime::currentDateTime();
    // Only limit sets present before and absent after are recorded; limits added or changed in
    // between are not.
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
        if (!after.contains(it.key())) {
            journalNow(m_context.paths.dataLogFile,
                       tagLimitsChangedEvent(now, it.key(), m_names.value(it.key()), it.value(), std::nullopt));
            auditTagLimits(m_context, it.key(), it.value(), std::nullopt);
        }
}

} // namespace plova
