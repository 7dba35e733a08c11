#pragma once

#include "monitor/ChartText.h"
#include "monitor/LiveCharts.h"
#include "monitor/TagChartView.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace plova {

// A grid row marked "Selected".
struct SelectedRow
{
    QString name;
    QString uid;
};

// The main window as the monitoring loop drives it; its limit alarms are
// the ones the live charts raise.
class MonitorView : public LimitAlarms
{
public:
    // Centres the window on the screen unless it is maximised or minimised.
    virtual void centreOnScreen() = 0;
    virtual int tagRowCount() const = 0;
    // Every row marked "Selected", in row order.
    virtual QList<SelectedRow> selectedRows() const = 0;
    // A modal box with the caption "Message"; then the "Data" page shows.
    virtual void showMessage(const QString &text) = 0;
    // What the status bar says about readings the data log could not take;
    // empty when there is nothing to say.
    virtual void showDataLogState(const QString &text) = 0;
    virtual void openReaderList() = 0;
    virtual void openTagWindow() = 0;

    // A lasting note in the status bar, beside what it shows; empty to remove it.
    virtual void showStatusNote(const QString &text) = 0;

    // "Stop Read" and the busy lamp while running; "Read TAG" without it.
    virtual void showRunning(bool running) = 0;
    // Reader Setup, Add Tag, Clear and Exit (and the command panel).
    virtual void setCommandsEnabled(bool enabled) = 0;
    virtual void setLimitBarsEnabled(bool enabled) = 0;
    // Loop start: no alarm, nothing acknowledged, acknowledge buttons hidden.
    virtual void resetAlarms() = 0;
    // Loop end: the alarm flags drop.
    virtual void clearAlarms() = 0;
    // A low limit bar at or above its high bar pushes the high bar 10 up.
    virtual void spreadLimitBars() = 0;

    // The grid row of the UID, appended when there is none.
    virtual void writeGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                              const QString &humidityText) = 0;

    // The reader answers a poll after none had answered yet or after a
    // silence (true), or has not answered one for MonitorLoop::kSilenceBeforeLost
    // (false). Only changes are told; lastAnswer is when it last answered,
    // or the run's start when it has not yet.
    virtual void readerAnswering(bool answering, const QDateTime &lastAnswer) = 0;

    // The UID's grid row shows that the tag has not been heard for the set
    // time, or no longer.
    virtual void markTagSilent(const QString &uid, bool silent) = 0;
    // The UID's grid row shows that its tag is beyond one of its own limits
    // (side), or no longer (none).
    virtual void markTagBeyond(const QString &uid, std::optional<LimitSide> side) = 0;

    // A hidden tag chart window.
    virtual std::unique_ptr<TagChartView> createTagChartWindow(const QString &name, const QString &uid) = 0;
    // The main window's double-click action, for the UID's grid row.
    virtual void showTagChartWindow(const QString &uid) = 0;
};

} // namespace plova
