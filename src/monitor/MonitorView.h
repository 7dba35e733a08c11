#pragma once

#include "ChartText.h"
#include "LiveCharts.h"
#include "TagChartWindow.h"

#include <QList>
#include <QString>
#include <memory>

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
    virtual void CentreOnScreen() = 0;
    virtual int TagRowCount() const = 0;
    // Every row marked "Selected", in row order.
    virtual QList<SelectedRow> SelectedRows() const = 0;
    // A modal box with the caption "Message"; then the "Data" page shows.
    virtual void ShowMessage(const QString &text) = 0;
    virtual void OpenReaderList() = 0;
    virtual void OpenTagWindow() = 0;

    // "Stop Read" and the busy lamp while running; "Read TAG" without it.
    virtual void ShowRunning(bool running) = 0;
    // Reader Setup, Add Tag, Clear and Exit (and the command panel).
    virtual void SetCommandsEnabled(bool enabled) = 0;
    virtual void SetLimitBarsEnabled(bool enabled) = 0;
    // Loop start: no alarm, nothing acknowledged, acknowledge buttons hidden.
    virtual void ResetAlarms() = 0;
    // Loop end: the alarm flags drop.
    virtual void ClearAlarms() = 0;
    // A low limit bar at or above its high bar pushes the high bar 10 up.
    virtual void SpreadLimitBars() = 0;

    // The grid row of the UID, appended when there is none.
    virtual void WriteGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                              const QString &humidityText) = 0;

    // A hidden tag chart window.
    virtual std::unique_ptr<TagChartWindow> CreateTagChartWindow(const QString &name, const QString &uid) = 0;
    // The main window's double-click action, for the UID's grid row.
    virtual void ShowTagChartWindow(const QString &uid) = 0;
};

} // namespace plova
