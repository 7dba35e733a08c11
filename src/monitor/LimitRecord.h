#pragma once

#include "datalog/AlarmEvent.h"
#include "settings/MonitorSettings.h"
#include "settings/TagLimits.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace plova {

// The journal's record of the limits alarms are judged against, so that a
// later report can tell which applied to each reading: the main window's
// limit bars as they stand when a loop starts (no UID), each tag's own
// limits then, and every change of a tag's own limits. The detail holds
// limits as the settings file stores them, "TLow,THigh,HLow,HHigh,DelayMinutes";
// a change reads "before -> after", with "none" for no limits of the tag's own.
AlarmEvent barsInForceEvent(const QDateTime &time, const MonitorSettings &bars);
AlarmEvent tagLimitsInForceEvent(const QDateTime &time, const QString &uid, const QString &name,
                                 const TagLimits &limits);
AlarmEvent tagLimitsChangedEvent(const QDateTime &time, const QString &uid, const QString &name,
                                 const std::optional<TagLimits> &before, const std::optional<TagLimits> &after);

} // namespace plova
