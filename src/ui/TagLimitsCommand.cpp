#include "ui/TagLimitsCommand.h"

#include "alarm/AlarmDispatcher.h"
#include "monitor/LimitRecord.h"
#include "settings/AppContext.h"
#include "ui/MessageBoxes.h"
#include "ui/TagLimitsDialog.h"
#include "ui/TagMonitor.h"

#include <QDateTime>

namespace plova {

void editTagLimits(QWidget &parent, const AppContext &context, TagMonitor *monitor, const QString &uid,
                   const QString &name)
{
    TagLimitsDialog dialog(context.paths.settingsFile, uid, name, context.monitor.subZero, &parent);
    const std::optional<TagLimits> before = dialog.limits();
    if (dialog.exec() != QDialog::Accepted || dialog.limits() == before)
        return;
    if (monitor)
        monitor->tagLimitsChanged(uid, dialog.limits());
    const AlarmEvent change = tagLimitsChangedEvent(QDateTime::currentDateTime(), uid, name, before, dialog.limits());
    if (!journalNow(context.paths.dataLogFile, change))
        showMessage(&parent, QStringLiteral("The new limits are in force, but the alarm journal cannot be written, "
                                            "so the change is not recorded."));
}

} // namespace plova
