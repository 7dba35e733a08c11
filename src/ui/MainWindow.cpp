/*
 * Builds the main window and routes its commands. The window holds the record bar, a tab set with
 * the tag grid and the two live chart pages sharing one LimitBars, the command column, the menu
 * and the status bar. The monitoring loop is a TagMonitor handed in through setMonitor, and each
 * handler that uses it checks first whether it is there. On the first show, formShow reloads the
 * tags and sets the chart axes and bars from the settings; a short timer then opens the reader
 * list when no reader is set. Closing while the loop runs only asks the loop to stop, and
 * loopEnded or btnReadClick close the window once it has.
 */
#include "ui/MainWindow.h"

#include "alarm/AuditRecord.h"
#include "export/PrintChart.h"
#include "mail/MailSettings.h"
#include "registry/ClearTagsAndReadings.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "ui/AcknowledgementDialog.h"
#include "ui/AlarmSettingsDialog.h"
#include "ui/BusyLamp.h"
#include "ui/CentralSettingsDialog.h"
#include "ui/CentralStatus.h"
#include "ui/ColumnFit.h"
#include "ui/DataLogViewer.h"
#include "ui/HiddenCommands.h"
#include "ui/LabelledInput.h"
#include "ui/LegendList.h"
#include "ui/LiveChartPage.h"
#include "ui/MailSettingsDialog.h"
#include "ui/MainStatusBar.h"
#include "ui/MessageBoxes.h"
#include "ui/ReaderListWindow.h"
#include "ui/RecordBar.h"
#include "ui/RegistryAudit.h"
#include "ui/ScreenFit.h"
#include "ui/SubZeroOption.h"
#include "ui/TagChartPlacement.h"
#include "ui/TagChartShowing.h"
#include "ui/TagChartWindow.h"
#include "ui/TagGrid.h"
#include "ui/TagLimitsCommand.h"
#include "ui/TagWindow.h"
#include "ui/ValuePanel.h"

#include <QChart>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

namespace plova {

namespace {

constexpr int kCommandColumnWidth = 110;

const char *const kClearQuestion = "Clear ?  [ It Will Delete All Data Log!! ]  ";
const char *const kSetupReaderFirst = "Setup Reader First !!";
const char *const kStopAndExitQuestion = "Stop reading and exit?";

// The value axis reaches one unit past each limit, so both limit lines show inside the plot:
// limits of 20 and 30 give a range of 19 to 31.
void setAxisAround(QValueAxis *axis, Limits limits) { axis->setRange(limits.low - 1, limits.high + 1); }

// Indexed by int(quantity), the same way the constructor filled the array.
ChartParts &chartOf(std::array<ChartParts, 2> &charts, Quantity quantity) { return charts[int(quantity)]; }

QPushButton *makeButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    // Every command button is at least 34 pixels high.
    button->setMinimumHeight(34);
    return button;
}

// The old form's hidden number boxes: the rows a CSV load appended.
QSpinBox *addLoadedRowBox(const char *editName, const char *upDownName, QLayout *layout, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setReadOnly(true);
    edit->hide();
    auto *upDown = new QSpinBox(parent);
    upDown->setObjectName(QString::fromLatin1(upDownName));
    upDown->setRange(1, 5000);
    upDown->setReadOnly(true);
    upDown->hide();
    // setRange has already raised the spin box to 1, so the edit starts at "1"; from then on it
    // follows each change of the spin box.
    edit->setText(QString::number(upDown->value()));
    QObject::connect(upDown, &QSpinBox::valueChanged, edit,
                     [edit](int value) { edit->setText(QString::number(value)); });
    layout->addWidget(edit);
    layout->addWidget(upDown);
    return upDown;
}

} // namespace

MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent),
      m_context(context),
      m_limits(context.monitor)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kCaption));
    QFont windowFont = font();
    windowFont.setPixelSize(13);
    windowFont.setBold(true);
    setFont(windowFont);

    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    // The record bar sits above the pages and the command column, across the whole window.
    m_recordBar = new RecordBar(context.monitor, context.paths.defaultCsv, central);
    centralLayout->addWidget(m_recordBar);

    auto *mainPanel = new QWidget(central);
    mainPanel->setObjectName(QStringLiteral("pnlMain"));
    auto *mainLayout = new QHBoxLayout(mainPanel);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(4);
    m_pages = new QTabWidget(mainPanel);
    m_pages->setObjectName(QStringLiteral("pcMain"));

    m_dataPage = new QWidget;
    m_dataPage->setObjectName(QStringLiteral("tsLog"));
    auto *logLayout = new QVBoxLayout(m_dataPage);
    logLayout->setContentsMargins(2, 2, 2, 2);
    m_grid = new TagGrid(m_tags, context.alarm, m_dataPage);
    // A regular face fits a UID, a date and a time into their columns.
    QFont cellFont = windowFont;
    cellFont.setBold(false);
    cellFont.setPixelSize(12);
    m_grid->setFont(cellFont);
    logLayout->addWidget(m_grid);
    m_pages->addTab(m_dataPage, QStringLiteral("Data"));
    // One chart page per quantity, in kQuantities order. The ChartParts built for each page are
    // copied into m_charts at the quantity's index, where chartOf finds them later. Both pages
    // share the same LimitBars.
    for (const Quantity quantity : kQuantities) {
        const LiveChartPage page = buildLiveChartPage(quantity, m_limits);
        chartOf(m_charts, quantity) = page.chart;
        m_pages->addTab(page.page,
                        quantity == Quantity::Temperature ? QStringLiteral("Temperature") : QStringLiteral("Humidity"));
    }
    mainLayout->addWidget(m_pages, 1);
    mainLayout->addWidget(buildCommandColumn(mainPanel));
    centralLayout->addWidget(mainPanel, 1);
    setCentralWidget(central);

    buildMenu();
    // The status bar is made after the menu, and forwarding starts at once with the settings
    // already in the context.
    m_statusBar = new MainStatusBar(context.paths, this);
    setStatusBar(m_statusBar);
    m_statusBar->restartCentral(context.central);
    // HiddenCommands is handed the grid, the tags and the temperature chart, so it is made only
    // after all three exist.
    new HiddenCommands(*this, context, *m_grid, m_tags, *chartOf(m_charts, Quantity::Temperature).chart);

    connect(&m_limits, &LimitBars::moved, this, &MainWindow::limitsMoved);
    // When an alarmed bar's confirm button is pressed, the operator is asked with a text that
    // names the limit and the tags that raised it. The answer decides whether the alarm is
    // acknowledged.
    m_limits.setAcknowledgementQuestion([this](Quantity quantity, LimitSide side) {
        return acknowledgementComment(m_context.alarm.askForComment, barAlarmText(quantity, side), this);
    });
    connect(&m_limits, &LimitBars::acknowledged, this,
            [this](Quantity quantity, LimitSide side, const QString &comment) {
                // Acknowledgements reach the loop only when one is installed; without a loop they
                // go no further.
                if (m_monitor)
                    m_monitor->limitAcknowledged(quantity, side, comment);
            });

    m_showTimer = new QTimer(this);
    m_showTimer->setObjectName(QStringLiteral("tmrShow"));
    // Single-shot and 10 ms long, so the reader list opens from the event loop after showEvent has
    // returned, not from inside it.
    m_showTimer->setInterval(10);
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &MainWindow::tmrShowTimer);
    m_busyTimer = new QTimer(this);
    m_busyTimer->setObjectName(QStringLiteral("tmrBusy"));
    // Every 250 ms while the busy lamp is on, the alarmed digits and the lamp blink.
    m_busyTimer->setInterval(250);
    connect(m_busyTimer, &QTimer::timeout, this, &MainWindow::tmrBusyTimer);

    connect(m_grid, &QAbstractItemView::clicked, this, &MainWindow::grdUIDClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &MainWindow::grdUIDDblClick);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &MainWindow::grdUIDContextMenu);

    // The window opens on the Data page at 760 by 580, centred on the primary screen's available
    // area.
    m_pages->setCurrentWidget(m_dataPage);
    resize(760, 580);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    // The loop's chart windows and series refer to this window's charts.
    m_monitor.reset();
    delete m_dataBase;
}

// Takes ownership of the loop; any loop set earlier is destroyed here.
void MainWindow::setMonitor(std::unique_ptr<TagMonitor> monitor) { m_monitor = std::move(monitor); }

QWidget *MainWindow::buildCommandColumn(QWidget *parent)
{
    m_commandColumn = new QWidget(parent);
    m_commandColumn->setObjectName(QStringLiteral("pnlFun"));
    m_commandColumn->setFixedWidth(kCommandColumnWidth);
    auto *layout = new QVBoxLayout(m_commandColumn);
    layout->setContentsMargins(1, 24, 1, 4);
    layout->setSpacing(8);

    // Each entry holds a command's name, its caption, the member that keeps its button and its
    // handler. Data Log keeps no pointer because nothing here enables or disables it.
    const struct
    {
        const char *name;
        const char *text;
        QPushButton **button;
        void (MainWindow::*handler)();
    } commands[] = {
        {"btnRead", "Read TAG", &m_readButton, &MainWindow::btnReadClick},
        {"btnDataBase", "Data Log", nullptr, &MainWindow::btnDataBaseClick},
        {"btnReader", "Reader Setup", &m_readerButton, &MainWindow::btnReaderClick},
        {"btnTag", "Add Tag", &m_tagButton, &MainWindow::btnTagClick},
        {"btnClear", "Clear[All]", &m_clearButton, &MainWindow::btnClearClick},
        {"btnExit", "&Exit", &m_exitButton, &MainWindow::btnExitClick},
    };
    for (const auto &command : commands) {
        QPushButton *button = makeButton(command.name, command.text, m_commandColumn);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, command.handler);
        if (command.button)
            *command.button = button;
    }
    // Hidden commands: CSV export and import, the tag report and chart
    // printing, bound by HiddenCommands.
    for (const auto &[name, text] : {std::pair{"btnReport", "Report"}, std::pair{"btnSave", "Save"},
                                     std::pair{"btnLoad", "Load"}, std::pair{"btnChart", "Chart"}}) {
        QPushButton *button = makeButton(name, text, m_commandColumn);
        button->hide();
        layout->addWidget(button);
    }
    // Both hidden boxes go after the buttons and above the stretch that pushes everything to the
    // top.
    addLoadedRowBox("Edit1", "UpMin", layout, m_commandColumn);
    addLoadedRowBox("Edit2", "UpMax", layout, m_commandColumn);
    layout->addStretch(1);
    return m_commandColumn;
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu *reader = bar->addMenu(QStringLiteral("Reader "));
    reader->setObjectName(QStringLiteral("mnuReader"));
    QAction *readerList = reader->addAction(QStringLiteral("Reader List"));
    readerList->setObjectName(QStringLiteral("mnuReaderList"));
    connect(readerList, &QAction::triggered, this, &MainWindow::btnReaderClick);
    // In the Reader menu, so the menu bar keeps its own entries.
    reader->addSeparator();
    m_subZero = new SubZeroOption(m_context, m_limits, this);
    reader->addAction(m_subZero);

    QMenu *information = bar->addMenu(QStringLiteral("Information"));
    information->setObjectName(QStringLiteral("mnuInformation"));
    // Each object name drops the leading &, so "&Save" becomes mnuSave. The menu is hidden, and
    // its entries are not connected here.
    for (const char *entry : {"&Report", "&Save", "&Load"}) {
        QAction *action = information->addAction(QString::fromLatin1(entry));
        action->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(entry + 1));
    }
    information->menuAction()->setVisible(false);

    buildAlarmMenu(bar);

    // Clear and Exit are actions placed directly on the menu bar, with no menu of their own.
    QAction *clear = bar->addAction(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("mnuClear"));
    connect(clear, &QAction::triggered, this, &MainWindow::mnuClearClick);
    QAction *exit = bar->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &MainWindow::mnuExitClick);
}

void MainWindow::buildAlarmMenu(QMenuBar *bar)
{
    QMenu *alarm = bar->addMenu(QStringLiteral("Alarm"));
    alarm->setObjectName(QStringLiteral("mnuAlarm"));
    QAction *settings = alarm->addAction(QStringLiteral("Alarm Settings"));
    settings->setObjectName(QStringLiteral("mnuAlarmSettings"));
    connect(settings, &QAction::triggered, this, &MainWindow::openAlarmSettings);
    QAction *tagLimits = alarm->addAction(QStringLiteral("Tag Limits"));
    tagLimits->setObjectName(QStringLiteral("mnuTagLimits"));
    connect(tagLimits, &QAction::triggered, this, &MainWindow::openTagLimits);
    QAction *mail = alarm->addAction(QStringLiteral("Mail"));
    mail->setObjectName(QStringLiteral("mnuMail"));
    connect(mail, &QAction::triggered, this, &MainWindow::openMailSettings);
    QAction *log = alarm->addAction(QStringLiteral("Alarm Log"));
    log->setObjectName(QStringLiteral("mnuAlarmLog"));
    connect(log, &QAction::triggered, this, &MainWindow::openAlarmLog);
    // Central Database also sits on the bar itself, after the Alarm menu.
    QAction *central = bar->addAction(QStringLiteral("Central Database"));
    central->setObjectName(QStringLiteral("mnuCentral"));
    connect(central, &QAction::triggered, this, &MainWindow::openCentralSettings);
}

void MainWindow::openCentralSettings()
{
    // Copied before the dialog runs, so the audit can record the settings text from before and
    // after. Forwarding restarts, and the change is audited, only when OK was pressed.
    const CentralSettings before = m_context.central;
    CentralSettingsDialog dialog(m_context.central, m_context.paths.settingsFile, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_statusBar->restartCentral(m_context.central);
        auditNow(m_context, {QStringLiteral("central settings"), QString(), centralSettingsText(before),
                             centralSettingsText(m_context.central)});
    }
    bringToFront(this);
}

void MainWindow::openAlarmLog()
{
    // Opens the data log viewer first. When the data log file is missing there is no viewer;
    // qobject_cast of a null pointer gives null, so nothing more happens.
    btnDataBaseClick();
    if (auto *viewer = qobject_cast<DataLogViewer *>(m_dataBase.data()))
        viewer->showAlarmsFor(QDate::currentDate());
}

void MainWindow::openTagLimits()
{
    const int row = m_grid->currentIndex().row();
    // The row is -1 when no row is current.
    if (row < 0) {
        showMessage(this, QStringLiteral("Click a tag in the list first."));
        return;
    }
    editTagLimitsOfRow(row);
}

void MainWindow::grdUIDContextMenu(const QPoint &position)
{
    const int row = m_grid->indexAt(position).row();
    // indexAt gives -1 for a click below the last row, and then no menu shows.
    if (row < 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuGrid"));
    QAction *tagLimits = menu.addAction(QStringLiteral("Tag Limits"));
    tagLimits->setObjectName(QStringLiteral("mnuGridTagLimits"));
    // The menu opens at the click, mapped to the screen from the viewport, and runs modally; only
    // choosing Tag Limits opens the editor.
    if (menu.exec(m_grid->viewport()->mapToGlobal(position)) == tagLimits)
        editTagLimitsOfRow(row);
}

void MainWindow::editTagLimitsOfRow(int row)
{
    const QString uid = m_tags.text(row, ColUid);
    // A row a CSV load brought in can lack a UID; it has no limits to keep.
    if (uid.trimmed().isEmpty())
        return;
    // The loop may be absent, and then editTagLimits receives null.
    editTagLimits(*this, m_context, m_monitor.get(), uid, m_tags.text(row, ColName));
    bringToFront(this);
}

void MainWindow::openAlarmSettings()
{
    const AlarmSettings before = m_context.alarm;
    AlarmSettingsDialog dialog(m_context.alarm, m_context.paths.settingsFile, this);
    // Audited only when accepted, with the alarm settings text from before and after.
    if (dialog.exec() == QDialog::Accepted)
        auditNow(m_context, {QStringLiteral("alarm settings"), QString(), alarmSettingsText(before),
                             alarmSettingsText(m_context.alarm)});
    bringToFront(this);
}

void MainWindow::openMailSettings()
{
    // The mail settings are read from the settings file each time the dialog opens. The mailer
    // gets the new values only when OK was pressed and m_mail is set.
    MailSettingsDialog dialog(loadMailSettings(IniFile(m_context.paths.settingsFile)), m_context.paths.settingsFile,
                              QSysInfo::machineHostName(), this);
    if (dialog.exec() == QDialog::Accepted && m_mail)
        m_mail->setSettings(dialog.settings());
    bringToFront(this);
}

// --- Tag list ----------------------------------------------------------------

void MainWindow::reload()
{
    // The list is emptied first and rebuilt from the settings file.
    m_tags.clear();
    const IniFile settings(m_context.paths.settingsFile);
    const bool haveReader = loadActiveReader(settings, m_context.reader);
    // With no active reader, the reader's text is left empty.
    m_statusBar->showReader(haveReader ? activeReaderText(m_context.reader) : QString());

    for (const TagEntry &tag : TagRegistry(settings).loadForMonitoring()) {
        // A UID that is already listed is skipped, so the first registration of it wins.
        if (m_tags.findUid(tag.uid) < 0)
            m_tags.appendTag(tag.name, tag.uid);
    }
    if (m_tags.rowCount() > 0) {
        // The first row becomes current and selected, so openTagLimits and the double-click chart
        // have a row to work on.
        m_grid->setCurrentIndex(m_grid->model()->index(0, ColName));
        m_grid->selectRow(0);
    }
    m_grid->scrollToTop();
    showDataPage();
}

void MainWindow::showDataPage() { m_pages->setCurrentWidget(m_dataPage); }

QString MainWindow::statusText() const { return m_statusBar->readerText(); }

void MainWindow::grdUIDClick()
{
    // Refused while the Exit button is disabled, which is what setCommandsEnabled(false) does.
    if (m_tags.rowCount() == 0 || !m_exitButton->isEnabled())
        return;
    m_tags.toggleSelected(m_grid->currentIndex().row());
}

void MainWindow::grdUIDDblClick()
{
    if (m_tags.rowCount() > 0)
        showTagChartWindow();
}

void MainWindow::showTagChartWindow()
{
    const int row = m_grid->currentIndex().row();
    // Nothing happens without a current row or a loop, and chartWindowFor may also return no
    // window for the UID.
    if (row < 0 || !m_monitor)
        return;
    if (QWidget *chart = m_monitor->chartWindowFor(m_tags.text(row, ColUid)))
        showBesideMainWindow(*this, *chart);
}

void MainWindow::showAlarmedTagChartWindow(const QString &uid)
{
    // Only a TagChartWindow is placed for an alarm; any other window, or none, is ignored.
    auto *chart = m_monitor ? qobject_cast<TagChartWindow *>(m_monitor->chartWindowFor(uid)) : nullptr;
    if (!chart)
        return;
    // The command column's screen rectangle is passed only while the main window is visible and
    // not minimized; otherwise the rectangle is empty.
    const QRect column = isVisible() && !isMinimized()
                             ? QRect(m_commandColumn->mapToGlobal(QPoint(0, 0)), m_commandColumn->size())
                             : QRect();
    showForAlarm(*this, column, *chart);
}

void MainWindow::centreOnScreen()
{
    // A maximized or minimized window keeps its place.
    if (isMaximized() || isMinimized())
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // Uses the whole screen rather than its available area, and the frame with its title bar: a
    // 1920 by 1080 screen and an 800 by 600 frame put the frame's corner at 560, 240.
    const QRect area = screen->geometry();
    const QRect frame = frameGeometry();
    move(area.left() + area.width() / 2 - frame.width() / 2, area.top() + area.height() / 2 - frame.height() / 2);
}

// --- Window events ---------------------------------------------------------

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show reloads; showing the window again after a minimize leaves the list and
    // the settings as they are.
    if (!m_shown) {
        m_shown = true;
        keepOnScreen(this);
        formShow();
    }
}

void MainWindow::formShow()
{
    // The reload comes first, so the grid and the reader's text are current before the charts and
    // bars take the monitor settings.
    reload();
    for (ChartParts &live : m_charts)
        live.chart->setTitle(QString());
    for (const Quantity quantity : kQuantities)
        setAxisAround(chartOf(m_charts, quantity).axisY, limitsOf(m_context.monitor, quantity));
    m_recordBar->showSettings();
    m_limits.showSettings();
    m_showTimer->start();
}

void MainWindow::tmrShowTimer()
{
    m_showTimer->stop();
    // With no reader set, the reader list opens at once; otherwise nothing happens.
    if (!m_context.reader.isSet())
        btnReaderClick();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_monitor && m_monitor->isRunning()) {
        // The window closes once the loop has ended (loopEnded, or
        // btnReadClick for a loop that runs in the handler's waits).
        m_closeRequested = true;
        m_monitor->startOrStop();
        event->ignore();
        return;
    }
    // With no loop running, the window releases its viewer and the loop's resources, then closes.
    releaseOnClose();
    QMainWindow::closeEvent(event);
}

void MainWindow::releaseOnClose()
{
    // Runs at most once, however many times the window is asked to close.
    if (m_released)
        return;
    m_released = true;
    delete m_dataBase;
    if (m_monitor)
        m_monitor->releaseAll();
}

// --- Commands ----------------------------------------------------------------

void MainWindow::btnReadClick()
{
    if (!m_monitor) {
        // HOOK(monitor): the monitoring loop is installed with setMonitor().
        return;
    }
    m_monitor->startOrStop();
    // When the stop that closeEvent asked for has already finished inside startOrStop, the window
    // closes now.
    if (m_closeRequested && !m_monitor->isRunning())
        close();
}

void MainWindow::loopEnded()
{
    if (m_closeRequested)
        close();
}

void MainWindow::btnDataBaseClick()
{
    // Nothing happens while there is no data log file.
    if (!QFileInfo::exists(m_context.paths.dataLogFile))
        return;
    // Created once and kept until this window closes; it never blocks it.
    if (!m_dataBase)
        m_dataBase = new DataLogViewer(m_context, this);
    // The viewer does not block the window, and it is brought forward if it was already open.
    m_dataBase->show();
    m_dataBase->raise();
    m_dataBase->activateWindow();
}

void MainWindow::btnReaderClick()
{
    // Refused while the Exit button is disabled.
    if (!m_exitButton->isEnabled())
        return;
    {
        // The dialog lives in its own block, so it is destroyed before the window is raised and
        // reloaded; the reload picks up a changed reader.
        ReaderListWindow list(m_context, this);
        list.exec();
    }
    bringToFront(this);
    reload();
}

void MainWindow::btnTagClick()
{
    // Without a reader, the message and the reader list are shown and no tag window opens, even if
    // a reader gets set in the list.
    if (!m_context.reader.isSet()) {
        showMessage(this, QString::fromLatin1(kSetupReaderFirst));
        btnReaderClick();
        return;
    }
    {
        // One tag window per visit, destroyed on closing; the reload below
        // shows what it registered.
        TagWindow tagWindow(m_context, this);
        tagWindow.exec();
    }
    bringToFront(this);
    reload();
}

// Both entries share clearCommand and differ only in what the audit records.
void MainWindow::btnClearClick() { clearCommand(QStringLiteral("clear all")); }

void MainWindow::mnuClearClick() { clearCommand(QStringLiteral("clear")); }

void MainWindow::clearCommand(const QString &auditWhat)
{
    // Clearing releases the per-tag displays, which a running loop still
    // uses; the menu entry is refused like the disabled button.
    if (!m_clearButton->isEnabled())
        return;
    bringToFront(this);
    // An empty list asks nothing and clears nothing.
    if (m_tags.rowCount() == 0) {
        showDataPage();
        return;
    }
    // If the answer is not yes, everything stays as it was.
    if (!askNoByDefault(this, QString::fromLatin1(kClearQuestion))) {
        showDataPage();
        return;
    }
    // The registered tags and the tag-limits record are taken before clearing, while the settings
    // file still holds them. After the clear, the tags are audited and the removed limits are
    // journaled.
    const QList<TagEntry> tags = registeredTags(m_context);
    const TagLimitsRemovalRecord limits(m_context);
    const ClearOutcome outcome = clearTagsAndReadings(m_context.paths.settingsFile, m_context.paths.dataLogFile);
    auditClear(m_context, auditWhat, tags, outcome);
    limits.journalRemoved();
    // The grid shows what the settings file holds.
    if (outcome.tagsRemoved) {
        // The loop's per-tag displays are released before the list is emptied, and only when tags
        // were removed.
        if (m_monitor)
            m_monitor->releaseDisplays();
        m_tags.clear();
    }
    // A failure is shown after the audit, which already holds the outcome.
    if (!outcome.failure.isEmpty())
        showMessage(this, outcome.failure);
    showDataPage();
}

void MainWindow::btnExitClick() { close(); }

// Exit from the menu asks first while the loop runs, whereas the Exit button closes without
// asking; both go through closeEvent.
void MainWindow::mnuExitClick()
{
    // Closing during a run stops the loop once the reading in flight is logged.
    if (m_monitor && m_monitor->isRunning() && !askNoByDefault(this, QString::fromLatin1(kStopAndExitQuestion)))
        return;
    close();
}

// --- Limits and their alarms ---------------------------------------------------

void MainWindow::limitsMoved(Quantity quantity)
{
    // The humidity chart's title names the last reading and stays.
    if (quantity == Quantity::Temperature)
        chartOf(m_charts, quantity).chart->setTitle(QString());
    // For either quantity, the value axis moves to that quantity's new limits.
    setAxisAround(chartOf(m_charts, quantity).axisY, limitsOf(m_context.monitor, quantity));
}

void MainWindow::spreadLimitBars() { m_limits.spread(); }

bool MainWindow::raiseAlarm(Limit limit) { return m_limits.raiseAlarm(limit); }
bool MainWindow::isAlarmed(Limit limit) const { return m_limits.isAlarmed(limit); }
bool MainWindow::isAcknowledged(Limit limit) const { return m_limits.isAcknowledged(limit); }
void MainWindow::clearAlarms() { m_limits.clearAlarms(); }

QString MainWindow::barAlarmText(Quantity quantity, LimitSide side) const
{
    // With no loop installed, the text names no tags.
    QList<AlarmedTag> tags;
    if (m_monitor)
        for (const AlarmTracker::Raiser &raiser : m_monitor->barRaisers(quantity, side))
            tags.append({raiser.name, raiser.value});
    // The limit's current value comes from the monitor settings for the quantity and side.
    return acknowledgedAlarmText(quantity, side, limitOf(limitsOf(m_context.monitor, quantity), side), tags);
}
void MainWindow::resetAlarms() { m_limits.resetAlarms(); }

// --- A run's state ---------------------------------------------------------------

void MainWindow::setReadCaption(bool running)
{
    m_readButton->setText(running ? QStringLiteral("Stop Read") : QStringLiteral("Read TAG"));
}

void MainWindow::setCommandsEnabled(bool enabled)
{
    // Read and Data Log are left as they are; the column itself is only ever enabled again here,
    // never disabled.
    for (QPushButton *button : {m_readerButton, m_tagButton, m_clearButton, m_exitButton})
        button->setEnabled(enabled);
    if (enabled)
        m_commandColumn->setEnabled(true);
}

void MainWindow::setLimitBarsEnabled(bool enabled)
{
    m_limits.setEnabled(enabled);
    // The sub-zero option is enabled and disabled together with the bars.
    m_subZero->setEnabled(enabled);
}

void MainWindow::showBusyLamp(bool on)
{
    // The busy timer, and with it the blinking of the limits and the lamp, runs only while the
    // lamp shows.
    m_statusBar->showBusyLamp(on);
    if (on)
        m_busyTimer->start();
    else
        m_busyTimer->stop();
}

void MainWindow::tmrBusyTimer()
{
    // The alarmed digits blink against the window's background colour.
    m_limits.blink(palette().color(QPalette::Window));
    m_statusBar->blinkBusyLamp();
}

std::unique_ptr<ChartBinder> MainWindow::liveChartBinder(Quantity quantity, const ChartModel &model)
{
    // Binds the given model to the quantity's chart parts, the ones built with its page.
    return std::make_unique<ChartBinder>(model, chartOf(m_charts, quantity));
}

void MainWindow::showDataLogState(const QString &text) { m_statusBar->showDataLogState(text); }

void MainWindow::showStatusNote(const QString &text) { m_statusBar->showNote(text); }

void MainWindow::showReaderLost(bool lost, const QDateTime &lastAnswer)
{
    m_statusBar->showReaderLost(lost, lastAnswer);
}

bool MainWindow::showsReaderLost() const { return m_statusBar->showsReaderLost(); }

} // namespace plova
