/*
 * Connects the monitoring loop to the main window. Window commands such as start/stop and release
 * go to the loop, and the loop's view calls are turned into the window's status, alarm and
 * tag-list calls. The constructor picks where the loop's reading side runs, binds one live chart
 * to each quantity's chart model, and sets up a timer that redraws only the visible charts during
 * a run. A reader lock is taken before a start and released when the start is refused or the run
 * ends; each start, stop or release ends with a sync of every chart.
 */
#include "ui/MainWindowMonitor.h"

#include "ui/MessageBoxes.h"

#include <QTimer>

namespace plova {

// With a pump, the reading runs in place inside that pump's waits and the loop uses that pump;
// without one, a ThreadHost runs it and the loop waits on m_qtPump. m_host is declared before
// m_loop, so its pointer is valid here.
MainWindowMonitor::MainWindowMonitor(MainWindow &window, LinkPorts ports, Pump *pump)
    : m_window(window),
      m_host(pump ? std::unique_ptr<LoopHost>(std::make_unique<InPlaceHost>(*pump)) : std::make_unique<ThreadHost>()),
      m_loop(window.context(), *this, pump ? *pump : m_qtPump, std::move(ports), &QDateTime::currentDateTime,
             m_host.get())
{
    // The lock goes first so a later start can take it again, then every chart gets a final sync,
    // including hidden ones, before the window hears of the end.
    m_loop.setOnEnded([this] {
        m_readerLock.reset();
        syncCharts(true);
        m_window.loopEnded();
    });
    // The quantity's integer value is its slot in the two-element m_charts.
    for (const Quantity quantity : kQuantities)
        m_charts[int(quantity)] = window.liveChartBinder(quantity, m_loop.charts().chart(quantity));
    m_chartRefresh = new QTimer(this);
    m_chartRefresh->setInterval(kChartRefreshInterval);
    // Only showRunning starts or stops this timer, and its ticks redraw only the charts that are
    // shown.
    connect(m_chartRefresh, &QTimer::timeout, this, [this] { syncCharts(false); });
}

MainWindowMonitor::~MainWindowMonitor() = default;

void MainWindowMonitor::startOrStop()
{
    // Only a start needs the lock; a stop always reaches the loop.
    const bool starting = !m_loop.isActive();
    if (starting && !takeReaderLock())
        return;
    m_loop.startOrStop();
    // A refused start never ran.
    if (!m_loop.isActive())
        m_readerLock.reset();
    // Runs whether the start or stop took effect or not.
    syncCharts(true);
}

bool MainWindowMonitor::takeReaderLock()
{
    const ActiveReader &reader = m_window.context().reader;
    // Without a reader the loop refuses to start by itself.
    if (!reader.isSet() || m_readerLock)
        return true;
    // An already held lock is kept for the new start rather than taken twice.
    QString refusal;
    // On failure, refusal holds the text shown to the user and the loop is not asked to start.
    m_readerLock = plova::takeReaderLock(m_window.context().paths.dataFolder, reader.key,
                                         QStringLiteral("plova-temperature"), &refusal);
    if (!m_readerLock)
        showMessage(refusal);
    return bool(m_readerLock);
}

QWidget *MainWindowMonitor::chartWindowFor(const QString &uid) const
{
    // Gives nullptr when there is no window for the uid or the view is not a TagChartHandle.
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
    for (const std::unique_ptr<ChartBinder> &chart : m_charts)
        if (all || chart->isShown())
            chart->sync();
}

void MainWindowMonitor::centreOnScreen() { m_window.centreOnScreen(); }

int MainWindowMonitor::tagRowCount() const { return m_window.tags().rowCount(); }

QList<SelectedRow> MainWindowMonitor::selectedRows() const { return m_window.tags().selectedTags(); }

void MainWindowMonitor::showMessage(const QString &text)
{
    plova::showMessage(&m_window, text);
    // The data page is brought forward after the box is dismissed.
    m_window.showDataPage();
}

void MainWindowMonitor::showDataLogState(const QString &text) { m_window.showDataLogState(text); }

void MainWindowMonitor::openReaderList() { m_window.btnReaderClick(); }

void MainWindowMonitor::openTagWindow() { m_window.btnTagClick(); }

void MainWindowMonitor::showStatusNote(const QString &text) { m_window.showStatusNote(text); }

void MainWindowMonitor::readerAnswering(bool answering, const QDateTime &lastAnswer)
{
    m_window.showReaderLost(!answering, lastAnswer);
    // The run's tags' rows greyed, or back to normal.
    for (const TagSlot &tag : m_loop.tags())
        m_window.tags().setStale(tag.uid, !answering);
}

void MainWindowMonitor::showRunning(bool running)
{
    // A stopped run clears the lost-reader note and un-greys the rows through the answering path,
    // using an invalid QDateTime as the last answer.
    if (!running && m_window.showsReaderLost())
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

void MainWindowMonitor::spreadLimitBars() { m_window.spreadLimitBars(); }

// The window's result, false for an acknowledged limit, is dropped here.
void MainWindowMonitor::raiseAlarm(Quantity quantity, LimitSide side) { m_window.raiseAlarm(limitOf(quantity, side)); }

bool MainWindowMonitor::isAlarmed(Quantity quantity, LimitSide side) const
{
    return m_window.isAlarmed(limitOf(quantity, side));
}

void MainWindowMonitor::writeGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                                     const QString &humidityText)
{
    m_window.tags().writeReading(uid, now, temperatureText, humidityText);
}

void MainWindowMonitor::markTagSilent(const QString &uid, bool silent) { m_window.tags().setSilent(uid, silent); }

void MainWindowMonitor::markTagBeyond(const QString &uid, std::optional<LimitSide> side)
{
    m_window.tags().setBeyond(uid, side);
}

std::unique_ptr<TagChartView> MainWindowMonitor::createTagChartWindow(const QString &name, const QString &uid)
{
    // The window is the parent, and the chart window gets the context's alarm settings.
    return std::make_unique<TagChartHandle>(name, uid, &m_window, m_window.context().alarm);
}

void MainWindowMonitor::showTagChartWindow(const QString &uid) { m_window.showAlarmedTagChartWindow(uid); }

} // namespace plova
