#pragma once

#include "monitor/AlarmTracker.h"
#include "monitor/Quantity.h"
#include "settings/TagLimits.h"

#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace plova {

// The monitoring loop behind "Read TAG", as the main window sees it. The
// window owns it; the loop keeps its own per-tag state.
class TagMonitor
{
public:
    virtual ~TagMonitor() = default;
    // Starts a run, or asks the running one to stop. A run returns only when
    // it has ended.
    virtual void startOrStop() = 0;
    virtual bool isRunning() const = 0;
    // The tag chart window the last run made for this UID, or nullptr.
    virtual QWidget *chartWindowFor(const QString &uid) const = 0;
    // Clear: drops the per-tag reading tables, series and extremes and the
    // tag lists, keeping the tag chart windows.
    virtual void releaseDisplays() = 0;
    // The operator changed a tag's own limits (none: the main window's).
    virtual void tagLimitsChanged(const QString &uid, const std::optional<TagLimits> &own) = 0;
    // A confirm button of the main window was pressed, with the operator's
    // comment when asked for one.
    virtual void limitAcknowledged(Quantity quantity, LimitSide side, const QString &comment) = 0;
    // The tags whose readings raised a limit bar's alarm this run.
    virtual QList<AlarmTracker::Raiser> barRaisers(Quantity quantity, LimitSide side) const = 0;
    // Closing: closes and drops everything, the chart windows included.
    virtual void releaseAll() = 0;
};

} // namespace plova
