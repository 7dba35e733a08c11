#pragma once

#include "datalog/AlarmEvent.h"
#include "datalog/RangeStatistics.h"
#include "settings/MonitorSettings.h"
#include "settings/TagLimits.h"

#include <QDateTime>
#include <QList>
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

// The limits the tag `uid` was judged against, read back from `journal`
// (newest first, as the journal is read): a period begins at each row that
// changed them, the first at the first row that tells them. At a row the tag's limits are its own as
// its latest row gives them (a change's after-value, its limits in force at
// a start), else the bars of the latest start (the bars on screen `barsNow`
// before the first). Rows whose detail cannot be read are passed over.
LimitPeriods recordedLimitPeriods(const QList<AlarmEvent> &journal, const QString &uid, const MonitorSettings &barsNow);

} // namespace plova
