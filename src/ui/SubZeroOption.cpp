/*
 * A checkable menu action for sub-zero temperatures. The constructor applies the stored setting to
 * the check mark and to the limit bars. Each toggle then updates the in-memory setting, writes it
 * to the settings file, widens or narrows the limit bars, and records an audit row.
 */
#include "ui/SubZeroOption.h"

#include "alarm/AuditRecord.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "ui/LimitBars.h"
#include "ui/MessageBoxes.h"

#include <QWidget>

namespace plova {

SubZeroOption::SubZeroOption(AppContext &context, LimitBars &limits, QWidget *parent)
    : QAction(QStringLiteral("Sub-zero temperatures"), parent),
      m_context(context),
      m_limits(limits),
      m_parent(parent)
{
    setObjectName(QStringLiteral("mnuSubZero"));
    setCheckable(true);
    // The check state is set before toggled is connected, so starting up writes no file and
    // records no audit row.
    setChecked(context.monitor.subZero);
    limits.allowSubZero(context.monitor.subZero);
    connect(this, &QAction::toggled, this, &SubZeroOption::set);
}

void SubZeroOption::set(bool on)
{
    m_context.monitor.subZero = on;
    // The option holds for this run even when it cannot be kept; the box says why.
    writeSubZero(IniFile(m_context.paths.settingsFile, writeFailureBox(m_parent)), on);
    m_limits.allowSubZero(on);
    const auto stored = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    // The old and new values are recorded as "0" and "1". Turning the option on records 0 going to
    // 1.
    auditNow(m_context, {QStringLiteral("sub-zero temperatures"), QString(), stored(!on), stored(on)});
}

} // namespace plova
