#include "MainWindowMonitor.h"

#include "MessageBoxes.h"

#include <QChartView>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

namespace plova {

namespace {

Limit LimitOf(Quantity quantity, LimitSide side)
{
    if (quantity == Quantity::Temperature)
        return side == LimitSide::Low ? Limit::TemperatureLow : Limit::TemperatureHigh;
    return side == LimitSide::Low ? Limit::HumidityLow : Limit::HumidityHigh;
}

ChartParts PartsOf(const LiveChart &live)
{
    return ChartParts{live.chart, live.seriesMin, live.seriesMax, live.axisX, live.axisY};
}

} // namespace

MainWindowMonitor::MainWindowMonitor(TfrmMain &window, LinkPorts ports, Pump *pump)
    : m_window(window), m_loop(window.Context(), *this, pump ? *pump : m_qtPump, std::move(ports))
{
    m_charts[0] = std::make_unique<ChartBinder>(m_loop.Charts().chart(Quantity::Temperature),
                                                PartsOf(window.TemperatureChart()));
    m_charts[1] = std::make_unique<ChartBinder>(m_loop.Charts().chart(Quantity::Humidity),
                                                PartsOf(window.HumidityChart()));
    m_chartRefresh = new QTimer(this);
    m_chartRefresh->setInterval(kChartRefreshInterval);
    connect(m_chartRefresh, &QTimer::timeout, this, [this] { SyncCharts(false); });

    QAbstractItemModel *grid = window.Grid()->model();
    const auto forget = [this] { m_gridRows.clear(); };
    connect(grid, &QAbstractItemModel::rowsInserted, this, forget);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(grid, &QAbstractItemModel::rowsMoved, this, forget);
    connect(grid, &QAbstractItemModel::modelReset, this, forget);
    connect(grid, &QAbstractItemModel::layoutChanged, this, forget);
}

MainWindowMonitor::~MainWindowMonitor() = default;

void MainWindowMonitor::StartOrStop()
{
    m_loop.StartOrStop();
    SyncCharts(true);
}

QWidget *MainWindowMonitor::ChartWindowFor(const QString &uid) const
{
    auto *handle = dynamic_cast<TagChartHandle *>(m_loop.ChartWindow(uid));
    return handle ? &handle->Window() : nullptr;
}

void MainWindowMonitor::ReleaseDisplays()
{
    m_loop.ReleaseTracks();
    SyncCharts(true);
}

void MainWindowMonitor::ReleaseAll()
{
    m_loop.ReleaseAll();
    SyncCharts(true);
}

void MainWindowMonitor::SyncCharts(bool all)
{
    const LiveChart *live[] = {&m_window.TemperatureChart(), &m_window.HumidityChart()};
    for (int i = 0; i < 2; ++i)
        if (all || live[i]->view->isVisible())
            m_charts[i]->sync();
}

void MainWindowMonitor::CentreOnScreen()
{
    if (m_window.isMaximized() || m_window.isMinimized())
        return;
    const QScreen *screen = m_window.screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect frame = m_window.frameGeometry();
    m_window.move(area.left() + area.width() / 2 - frame.width() / 2,
                  area.top() + area.height() / 2 - frame.height() / 2);
}

int MainWindowMonitor::TagRowCount() const { return m_window.TagRowCount(); }

QList<SelectedRow> MainWindowMonitor::SelectedRows() const
{
    QList<SelectedRow> rows;
    for (int row = 0; row < m_window.TagRowCount(); ++row)
        if (m_window.IsRowSelected(row))
            rows.append(SelectedRow{m_window.CellText(row, ColName), m_window.CellText(row, ColUid)});
    return rows;
}

void MainWindowMonitor::ShowMessage(const QString &text)
{
    plova::ShowMessage(&m_window, text);
    m_window.ShowDataPage();
}

void MainWindowMonitor::OpenReaderList() { m_window.btnReaderClick(); }

void MainWindowMonitor::OpenTagWindow() { m_window.btnTagClick(); }

void MainWindowMonitor::ShowRunning(bool running)
{
    m_window.SetReadCaption(running);
    m_window.ShowBusyLamp(running);
    if (running)
        m_chartRefresh->start();
    else
        m_chartRefresh->stop();
}

void MainWindowMonitor::SetCommandsEnabled(bool enabled) { m_window.SetCommandsEnabled(enabled); }

void MainWindowMonitor::SetLimitBarsEnabled(bool enabled) { m_window.SetLimitBarsEnabled(enabled); }

void MainWindowMonitor::ResetAlarms() { m_window.ResetAlarms(); }

void MainWindowMonitor::ClearAlarms() { m_window.ClearAlarms(); }

void MainWindowMonitor::SpreadLimitBars()
{
    const struct
    {
        Limit low, high;
        void (TfrmMain::*lowChange)();
        void (TfrmMain::*highChange)();
    } pairs[] = {
        {Limit::TemperatureLow, Limit::TemperatureHigh, &TfrmMain::sbMinTChange, &TfrmMain::sbMaxTChange},
        {Limit::HumidityLow, Limit::HumidityHigh, &TfrmMain::sbMinHChange, &TfrmMain::sbMaxHChange},
    };
    for (const auto &pair : pairs) {
        QScrollBar *low = m_window.LimitBar(pair.low);
        QScrollBar *high = m_window.LimitBar(pair.high);
        if (low->value() < high->value())
            continue;
        {
            const QSignalBlocker block(high);
            high->setValue(low->value() + 10);
        }
        (m_window.*pair.highChange)();
        (m_window.*pair.lowChange)();
    }
}

void MainWindowMonitor::RaiseAlarm(Quantity quantity, LimitSide side) { m_window.RaiseAlarm(LimitOf(quantity, side)); }

bool MainWindowMonitor::IsAlarmed(Quantity quantity, LimitSide side) const
{
    return m_window.IsAlarmed(LimitOf(quantity, side));
}

int MainWindowMonitor::GridRowOf(const QString &uid)
{
    const auto known = m_gridRows.constFind(uid);
    if (known != m_gridRows.cend() && m_window.CellText(*known, ColUid) == uid)
        return *known;
    int row = m_window.FindUidRow(uid);
    if (row < 0)
        row = m_window.AppendGridRow();
    m_gridRows.insert(uid, row);
    return row;
}

void MainWindowMonitor::WriteGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                                     const QString &humidityText)
{
    const int row = GridRowOf(uid);
    m_window.SetCellText(row, ColUid, uid);
    m_window.SetCellText(row, ColDate, now.date);
    m_window.SetCellText(row, ColTime, now.time);
    m_window.SetCellText(row, ColTemperature, temperatureText);
    m_window.SetCellText(row, ColHumidity, humidityText);
}

std::unique_ptr<TagChartWindow> MainWindowMonitor::CreateTagChartWindow(const QString &name, const QString &uid)
{
    return std::make_unique<TagChartHandle>(name, uid, &m_window);
}

void MainWindowMonitor::ShowTagChartWindow(const QString &uid)
{
    // The alarming tag's row is selected first, so the double-click action
    // shows this tag's window beside the main window.
    const int row = m_window.FindUidRow(uid);
    if (row < 0)
        return;
    m_window.Grid()->setCurrentCell(row, ColName);
    m_window.ShowTagChartWindow();
}

} // namespace plova
