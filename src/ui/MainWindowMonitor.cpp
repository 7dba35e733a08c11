#include "ui/MainWindowMonitor.h"

#include "ui/MessageBoxes.h"

#include <QChartView>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace plova {

namespace {

Limit limitOf(Quantity quantity, LimitSide side)
{
    if (quantity == Quantity::Temperature)
        return side == LimitSide::Low ? Limit::TemperatureLow : Limit::TemperatureHigh;
    return side == LimitSide::Low ? Limit::HumidityLow : Limit::HumidityHigh;
}

ChartParts partsOf(const LiveChart &live)
{
    return ChartParts{live.view, live.chart, live.seriesMin, live.seriesMax, live.axisX, live.axisY, live.legend};
}

} // namespace

MainWindowMonitor::MainWindowMonitor(MainWindow &window, LinkPorts ports, Pump *pump)
    : m_window(window),
      m_host(pump ? std::unique_ptr<LoopHost>(std::make_unique<InPlaceHost>(*pump)) : std::make_unique<ThreadHost>()),
      m_loop(window.context(), *this, pump ? *pump : m_qtPump, std::move(ports), &QDateTime::currentDateTime,
             m_host.get())
{
    m_loop.setOnEnded([this] {
        m_readerLock.reset();
        syncCharts(true);
        m_window.loopEnded();
    });
    m_charts[0] =
        std::make_unique<ChartBinder>(m_loop.charts().chart(Quantity::Temperature), partsOf(window.temperatureChart()));
    m_charts[1] =
        std::make_unique<ChartBinder>(m_loop.charts().chart(Quantity::Humidity), partsOf(window.humidityChart()));
    m_chartRefresh = new QTimer(this);
    m_chartRefresh->setInterval(kChartRefreshInterval);
    connect(m_chartRefresh, &QTimer::timeout, this, [this] { syncCharts(false); });

    QAbstractItemModel *grid = window.grid()->model();
    const auto forget = [this] { m_gridRows.clear(); };
    connect(grid, &QAbstractItemModel::rowsInserted, this, forget);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(grid, &QAbstractItemModel::rowsMoved, this, forget);
    connect(grid, &QAbstractItemModel::modelReset, this, forget);
    connect(grid, &QAbstractItemModel::layoutChanged, this, forget);
}

MainWindowMonitor::~MainWindowMonitor() = default;

void MainWindowMonitor::startOrStop()
{
    const bool starting = !m_loop.isActive();
    if (starting && !takeReaderLock())
        return;
    m_loop.startOrStop();
    // A refused start never ran.
    if (!m_loop.isActive())
        m_readerLock.reset();
    syncCharts(true);
}

bool MainWindowMonitor::takeReaderLock()
{
    const ActiveReader &reader = m_window.context().reader;
    // Without a reader the loop refuses to start by itself.
    if (!reader.isSet() || m_readerLock)
        return true;
    QString refusal;
    m_readerLock = plova::takeReaderLock(m_window.context().paths.dataFolder, reader.key,
                                         QStringLiteral("plova-temperature"), &refusal);
    if (!m_readerLock)
        showMessage(refusal);
    return bool(m_readerLock);
}

QWidget *MainWindowMonitor::chartWindowFor(const QString &uid) const
{
    auto *handle = dynamic_cast<TagChartHandle *>(m_loop.chartWindow(uid));
    return handle ? &handle->window() : nullptr;
}

void MainWindowMonitor::releaseDisplays()
{
    m_loop.releaseTracks();
    syncCharts(true);
}

void MainWindowMonitor::releaseAll()
{
    m_loop.releaseAll();
    syncCharts(true);
}

void MainWindowMonitor::syncCharts(bool all)
{
    const LiveChart *live[] = {&m_window.temperatureChart(), &m_window.humidityChart()};
    for (int i = 0; i < 2; ++i)
        if (all || live[i]->view->isVisible())
            m_charts[i]->sync();
}

void MainWindowMonitor::centreOnScreen()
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

int MainWindowMonitor::tagRowCount() const { return m_window.tagRowCount(); }

QList<SelectedRow> MainWindowMonitor::selectedRows() const
{
    QList<SelectedRow> rows;
    for (int row = 0; row < m_window.tagRowCount(); ++row)
        if (m_window.isRowSelected(row))
            rows.append(SelectedRow{m_window.cellText(row, ColName), m_window.cellText(row, ColUid)});
    return rows;
}

void MainWindowMonitor::showMessage(const QString &text)
{
    plova::showMessage(&m_window, text);
    m_window.showDataPage();
}

// Over the reader panel while there is something to say; clearing it brings
// the panel back.
void MainWindowMonitor::showDataLogState(const QString &text)
{
    if (text.isEmpty())
        m_window.statusBar()->clearMessage();
    else
        m_window.statusBar()->showMessage(text);
}

void MainWindowMonitor::openReaderList() { m_window.btnReaderClick(); }

void MainWindowMonitor::openTagWindow() { m_window.btnTagClick(); }

// A lasting word beside the reader panel, which stays in view. It may be
// cut rather than widen the window past the screen; its tool tip holds it
// whole.
QLabel *MainWindowMonitor::addStatusLabel(const char *name)
{
    auto *label = new QLabel(m_window.statusBar());
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(1);
    m_window.statusBar()->addPermanentWidget(label);
    return label;
}

void MainWindowMonitor::showStatusText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
    label->setVisible(!text.isEmpty());
}

void MainWindowMonitor::showStatusNote(const QString &text)
{
    if (!m_statusNote)
        m_statusNote = addStatusLabel("sbMainNote");
    showStatusText(m_statusNote, text);
}

void MainWindowMonitor::readerAnswering(bool answering, const QDateTime &lastAnswer)
{
    if (!m_readerLost) {
        m_readerLost = addStatusLabel("sbReaderLost");
        m_readerLost->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    }
    showStatusText(m_readerLost, answering ? QString()
                                           : QStringLiteral("Reader not answering since ")
                                                 + lastAnswer.toString(QStringLiteral("hh:mm:ss")));
    showStale(!answering);
}

void MainWindowMonitor::showStale(bool stale)
{
    QTableWidget *grid = m_window.grid();
    for (const TagSlot &tag : m_loop.tags()) {
        const int row = m_window.findUidRow(tag.uid);
        if (row < 0)
            continue;
        for (int column = 0; column < grid->columnCount(); ++column)
            if (QTableWidgetItem *item = grid->item(row, column))
                item->setForeground(stale ? QBrush(QColor(kStaleRowColour)) : QBrush());
    }
}

void MainWindowMonitor::showRunning(bool running)
{
    if (!running && m_readerLost && m_readerLost->isVisible())
        readerAnswering(true, QDateTime());
    m_window.setReadCaption(running);
    m_window.showBusyLamp(running);
    if (running)
        m_chartRefresh->start();
    else
        m_chartRefresh->stop();
}

void MainWindowMonitor::setCommandsEnabled(bool enabled) { m_window.setCommandsEnabled(enabled); }

void MainWindowMonitor::setLimitBarsEnabled(bool enabled) { m_window.setLimitBarsEnabled(enabled); }

void MainWindowMonitor::resetAlarms() { m_window.resetAlarms(); }

void MainWindowMonitor::clearAlarms() { m_window.clearAlarms(); }

void MainWindowMonitor::spreadLimitBars()
{
    const struct
    {
        Limit low, high;
        void (MainWindow::*lowChange)();
        void (MainWindow::*highChange)();
    } pairs[] = {
        {Limit::TemperatureLow, Limit::TemperatureHigh, &MainWindow::sbMinTChange, &MainWindow::sbMaxTChange},
        {Limit::HumidityLow, Limit::HumidityHigh, &MainWindow::sbMinHChange, &MainWindow::sbMaxHChange},
    };
    for (const auto &pair : pairs) {
        QScrollBar *low = m_window.limitBar(pair.low);
        QScrollBar *high = m_window.limitBar(pair.high);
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

void MainWindowMonitor::raiseAlarm(Quantity quantity, LimitSide side) { m_window.raiseAlarm(limitOf(quantity, side)); }

bool MainWindowMonitor::isAlarmed(Quantity quantity, LimitSide side) const
{
    return m_window.isAlarmed(limitOf(quantity, side));
}

int MainWindowMonitor::gridRowOf(const QString &uid)
{
    const auto known = m_gridRows.constFind(uid);
    if (known != m_gridRows.cend() && m_window.cellText(*known, ColUid) == uid)
        return *known;
    int row = m_window.findUidRow(uid);
    if (row < 0)
        row = m_window.appendGridRow();
    m_gridRows.insert(uid, row);
    return row;
}

void MainWindowMonitor::writeGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                                     const QString &humidityText)
{
    const int row = gridRowOf(uid);
    m_window.setCellText(row, ColUid, uid);
    m_window.setCellText(row, ColDate, now.date);
    m_window.setCellText(row, ColTime, now.time);
    m_window.setCellText(row, ColTemperature, temperatureText);
    m_window.setCellText(row, ColHumidity, humidityText);
}

void MainWindowMonitor::markTagSilent(const QString &uid, bool silent)
{
    const int row = m_window.findUidRow(uid);
    if (row < 0)
        return;
    const QString tip =
        silent ? QStringLiteral("No reading for %1 s or more").arg(m_window.context().alarm.silenceSeconds) : QString();
    QTableWidget *grid = m_window.grid();
    for (int column = 0; column < grid->columnCount(); ++column) {
        QTableWidgetItem *item = grid->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, column, item);
        }
        item->setBackground(silent ? QBrush(QColor(kSilentRowColour)) : QBrush());
        item->setToolTip(tip);
    }
}

std::unique_ptr<TagChartView> MainWindowMonitor::createTagChartWindow(const QString &name, const QString &uid)
{
    return std::make_unique<TagChartHandle>(name, uid, &m_window, m_window.context().alarm);
}

void MainWindowMonitor::showTagChartWindow(const QString &uid) { m_window.showAlarmedTagChartWindow(uid); }

} // namespace plova
