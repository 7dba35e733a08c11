#pragma once

#include "MonitorLoop.h"
#include "QtPump.h"
#include "frmChartU.h"
#include "frmMainU.h"

#include <QHash>
#include <QObject>
#include <array>

class QTimer;

namespace plova {

// The monitoring loop installed in the main window: the loop drives the
// window through MonitorView, and the window's Read TAG, Clear and close
// reach the loop through TagMonitor. The live charts are drawn from the
// loop's models a few times a second while it runs.
class MainWindowMonitor : public QObject, public TagMonitor, public MonitorView
{
    Q_OBJECT
public:
    // Charts are redrawn at most this often while the loop runs.
    static constexpr int kChartRefreshInterval = 250;

    // The loop waits through pump, or through the Qt event loop without one.
    explicit MainWindowMonitor(TfrmMain &window, LinkPorts ports = QtLinkPorts(), Pump *pump = nullptr);
    ~MainWindowMonitor() override;

    // TagMonitor
    void StartOrStop() override;
    bool IsRunning() const override { return m_loop.IsRunning(); }
    QWidget *ChartWindowFor(const QString &uid) const override;
    void ReleaseDisplays() override;
    void ReleaseAll() override;

    // MonitorView
    void CentreOnScreen() override;
    int TagRowCount() const override;
    QList<SelectedRow> SelectedRows() const override;
    void ShowMessage(const QString &text) override;
    void OpenReaderList() override;
    void OpenTagWindow() override;
    void ShowRunning(bool running) override;
    void SetCommandsEnabled(bool enabled) override;
    void SetLimitBarsEnabled(bool enabled) override;
    void ResetAlarms() override;
    void ClearAlarms() override;
    void SpreadLimitBars() override;
    void RaiseAlarm(Quantity quantity, LimitSide side) override;
    bool IsAlarmed(Quantity quantity, LimitSide side) const override;
    void WriteGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                      const QString &humidityText) override;
    std::unique_ptr<TagChartWindow> CreateTagChartWindow(const QString &name, const QString &uid) override;
    void ShowTagChartWindow(const QString &uid) override;

    MonitorLoop &Loop() { return m_loop; }
    // Pushes the live chart models to the charts; only the visible ones
    // unless all are asked for.
    void SyncCharts(bool all);

private:
    int GridRowOf(const QString &uid);

    TfrmMain &m_window;
    QtPump m_qtPump;
    MonitorLoop m_loop;
    std::array<std::unique_ptr<ChartBinder>, 2> m_charts;
    QTimer *m_chartRefresh = nullptr;
    // Grid row of each UID written so far; checked at every use and dropped
    // when rows come or go.
    QHash<QString, int> m_gridRows;
};

} // namespace plova
