#pragma once

#include "link/QtPump.h"
#include "monitor/MonitorLoop.h"
#include "platform/ReaderLock.h"
#include "ui/ChartBinder.h"
#include "ui/MainWindow.h"
#include "ui/TagChartHandle.h"
#include "ui/TagChartWindow.h"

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

    // The loop's reading side runs in pump's waits, or on a thread of its own
    // without one.
    explicit MainWindowMonitor(MainWindow &window, LinkPorts ports = qtLinkPorts(), Pump *pump = nullptr);
    ~MainWindowMonitor() override;

    // TagMonitor
    void startOrStop() override;
    bool isRunning() const override { return m_loop.isActive(); }
    QWidget *chartWindowFor(const QString &uid) const override;
    void releaseDisplays() override;
    void releaseAll() override;
    void limitAcknowledged(Quantity quantity, LimitSide side, const QString &comment) override
    {
        m_loop.acknowledgeLimit(quantity, side, comment);
    }
    QList<AlarmTracker::Raiser> barRaisers(Quantity quantity, LimitSide side) const override
    {
        return m_loop.barRaisers(quantity, side);
    }
    void tagLimitsChanged(const QString &uid, const std::optional<TagLimits> &own) override
    {
        m_loop.useTagLimits(uid, own);
    }

    // MonitorView
    void centreOnScreen() override;
    int tagRowCount() const override;
    QList<SelectedRow> selectedRows() const override;
    void showMessage(const QString &text) override;
    void showDataLogState(const QString &text) override;
    void openReaderList() override;
    void openTagWindow() override;
    void showStatusNote(const QString &text) override;
    void showRunning(bool running) override;
    void setCommandsEnabled(bool enabled) override;
    void setLimitBarsEnabled(bool enabled) override;
    void resetAlarms() override;
    void clearAlarms() override;
    void spreadLimitBars() override;
    void raiseAlarm(Quantity quantity, LimitSide side) override;
    bool isAlarmed(Quantity quantity, LimitSide side) const override;
    void writeGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                      const QString &humidityText) override;
    void markTagSilent(const QString &uid, bool silent) override;
    void markTagBeyond(const QString &uid, std::optional<LimitSide> side) override;
    void readerAnswering(bool answering, const QDateTime &lastAnswer) override;
    std::unique_ptr<TagChartView> createTagChartWindow(const QString &name, const QString &uid) override;
    void showTagChartWindow(const QString &uid) override;

    MonitorLoop &loop() { return m_loop; }
    // Pushes the live chart models to the charts; only the visible ones
    // unless all are asked for.
    void syncCharts(bool all);

private:
    // The reader's lock for a run; false, after saying so, when another
    // program (a monitoring service) polls the reader.
    bool takeReaderLock();

    MainWindow &m_window;
    QtPump m_qtPump;
    // Before the loop, which ends its reading side when destroyed.
    std::unique_ptr<LoopHost> m_host;
    MonitorLoop m_loop;
    std::array<std::unique_ptr<ChartBinder>, 2> m_charts;
    QTimer *m_chartRefresh = nullptr;
    // Held while a run polls the reader.
    std::unique_ptr<ReaderLock> m_readerLock;
};

} // namespace plova
