#include "ui/MainWindow.h"

#include "export/PrintChart.h"
#include "registry/ClearTagsAndReadings.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/MonitorOptions.h"
#include "ui/AlarmSettingsDialog.h"
#include "ui/BusyLamp.h"
#include "ui/CentralSettingsDialog.h"
#include "ui/CentralStatus.h"
#include "ui/ColumnFit.h"
#include "ui/DataLogViewer.h"
#include "ui/LabelledInput.h"
#include "ui/LegendList.h"
#include "ui/MessageBoxes.h"
#include "ui/ReaderListWindow.h"
#include "ui/ScreenFit.h"
#include "ui/TagChartPlacement.h"
#include "ui/TagChartWindow.h"
#include "ui/TagWindow.h"
#include "ui/ValuePanel.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

namespace plova {

namespace {

struct ColumnLayout
{
    const char *title;
    int width;
    // Also shown whole, measured in the grid's font, so that the column
    // grows with the font where the width alone would cut it.
    const char *sample;
};

constexpr ColumnLayout kGridColumns[GridColumnCount] = {
    {"NO", 30, "0000"},         {"Name", 63, "Freezer 01"}, {"UID", 135, "E00486D8DA1DF1A7"},
    {"Date", 81, "2008/05/22"}, {"Time", 62, "00:00:00"},   {"Temperature", 92, "-00.00"},
    {"Humidity", 64, "00.00%"}, {"Selected", 68, ""},
};

constexpr int kTopBarHeight = 33;
constexpr int kCommandColumnWidth = 110;
// lblRecord starts this far from the right edge of the top bar.
constexpr int kRecordControlsOffset = 410;

const char *const kClearQuestion = "Clear ?  [ It Will Delete All Data Log!! ]  ";
const char *const kSetupReaderFirst = "Setup Reader First !!";
const char *const kStopAndExitQuestion = "Stop reading and exit?";

constexpr ValuePanelLook kPanelLook{};

QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// label names the bar; the bar is set from the keyboard as well.
QScrollBar *makeBar(const QString &name, int minimum, int maximum, int pageStep, QLabel *label, QWidget *parent)
{
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(minimum, maximum);
    bar->setPageStep(pageStep);
    bar->setSingleStep(1);
    setFromKeyboard(bar);
    nameByLabel(label, bar);
    return bar;
}

QLineSeries *makeLimitSeries(const QString &name, const QString &title, const QColor &colour)
{
    auto *series = new QLineSeries;
    series->setObjectName(name);
    series->setName(title);
    QPen pen(colour);
    pen.setWidth(1);
    series->setPen(pen);
    return series;
}

// Whole-number ticks 1, 2 or 5 times a power of ten apart, about five of
// them over the range, so the integer labels name their lines exactly.
void keepWholeTicks(QValueAxis *axis)
{
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](qreal min, qreal max) {
        const qreal rough = (max - min) / 5;
        qreal step = 1;
        for (qreal scale = 1; step < rough; scale *= 10) {
            for (const qreal factor : {1.0, 2.0, 5.0}) {
                step = factor * scale;
                if (step >= rough)
                    break;
            }
        }
        axis->setTickInterval(step);
    });
}

void setAxisAround(QValueAxis *axis, int low, int high) { axis->setRange(low - 1, high + 1); }

MainWindowState stateOf(const QWidget *window)
{
    if (window->isMinimized())
        return MainWindowState::Minimised;
    if (window->isMaximized())
        return MainWindowState::Maximised;
    return MainWindowState::Normal;
}

// Gives a top-level window an outer rectangle; the client size is what Qt
// resizes, so the frame's margins come off first. A window never shown has
// no frame yet: it will get one like that of like.
void setOuterGeometry(QWidget *window, const QRect &outer, const QWidget *like)
{
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (frame.isNull())
        frame = like->frameGeometry().size() - like->geometry().size();
    window->resize(outer.size() - frame);
    window->move(outer.topLeft());
}

// Where the tag chart windows that are up start, so that another one goes
// elsewhere.
QList<QPoint> chartWindowCorners()
{
    QList<QPoint> corners;
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<const TagChartWindow *>(window) && window->isVisible())
            corners.append(window->frameGeometry().topLeft());
    return corners;
}

} // namespace

MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent),
      m_context(context)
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
    buildTopBar(central);
    centralLayout->addWidget(pnlFun1);

    pnlMain = new QWidget(central);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->setSpacing(4);
    pcMain = new QTabWidget(pnlMain);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    tsLog = new QWidget;
    tsLog->setObjectName(QStringLiteral("tsLog"));
    auto *logLayout = new QVBoxLayout(tsLog);
    logLayout->setContentsMargins(2, 2, 2, 2);
    grdUID = new QTableWidget(tsLog);
    grdUID->setObjectName(QStringLiteral("grdUID"));
    grdUID->setColumnCount(GridColumnCount);
    std::vector<int> columnWidths;
    QStringList columnSamples;
    for (int c = 0; c < GridColumnCount; ++c) {
        grdUID->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kGridColumns[c].title)));
        columnWidths.push_back(kGridColumns[c].width);
        columnSamples << QString::fromLatin1(kGridColumns[c].sample);
    }
    // A regular face fits a UID, a date and a time into their columns.
    QFont cellFont = windowFont;
    cellFont.setBold(false);
    cellFont.setPixelSize(12);
    grdUID->setFont(cellFont);
    grdUID->verticalHeader()->hide();
    grdUID->verticalHeader()->setDefaultSectionSize(22);
    grdUID->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdUID->horizontalHeader()->setHighlightSections(false);
    grdUID->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUID->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new ColumnFit(grdUID, columnWidths, columnSamples);
    logLayout->addWidget(grdUID);
    pcMain->addTab(tsLog, QStringLiteral("Data"));
    pcMain->addTab(buildLimitPage(QStringLiteral("tsTemperature"), QStringLiteral("Temperature"), 0,
                                  Limit::TemperatureLow, Limit::TemperatureHigh),
                   QStringLiteral("Temperature"));
    pcMain->addTab(buildLimitPage(QStringLiteral("tsHumidity"), QStringLiteral("Humidity"), 1, Limit::HumidityLow,
                                  Limit::HumidityHigh),
                   QStringLiteral("Humidity"));
    mainLayout->addWidget(pcMain, 1);
    mainLayout->addWidget(buildCommandColumn(pnlMain));
    centralLayout->addWidget(pnlMain, 1);
    setCentralWidget(central);

    buildMenu();
    buildStatusBar();
    bindExportCommands();

    tmrShow = new QTimer(this);
    tmrShow->setObjectName(QStringLiteral("tmrShow"));
    tmrShow->setInterval(10);
    tmrShow->setSingleShot(true);
    connect(tmrShow, &QTimer::timeout, this, &MainWindow::tmrShowTimer);
    tmrBusy = new QTimer(this);
    tmrBusy->setObjectName(QStringLiteral("tmrBusy"));
    tmrBusy->setInterval(250);
    connect(tmrBusy, &QTimer::timeout, this, &MainWindow::tmrBusyTimer);

    connect(grdUID, &QTableWidget::cellClicked, this, &MainWindow::grdUIDClick);
    connect(grdUID, &QTableWidget::cellDoubleClicked, this, &MainWindow::grdUIDDblClick);

    resetGrid();
    pcMain->setCurrentWidget(tsLog);
    resize(760, 580);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    // The loop's chart windows and series refer to this window's charts.
    m_monitor.reset();
    m_central.reset();
    delete m_dataBase;
}

void MainWindow::setMonitor(std::unique_ptr<TagMonitor> monitor) { m_monitor = std::move(monitor); }

void MainWindow::buildTopBar(QWidget *parent)
{
    pnlFun1 = new QWidget(parent);
    pnlFun1->setObjectName(QStringLiteral("pnlFun1"));
    pnlFun1->setFixedHeight(kTopBarHeight);
    pnlFun1->installEventFilter(this);

    lblRecord = new QLabel(QStringLiteral("Max Record :"), pnlFun1);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));
    lblRecord->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblRecord->resize(100, 25);

    pnlRecord = makeValuePanel(QStringLiteral("pnlRecord"), Qt::yellow, kPanelLook, pnlFun1);
    pnlRecord->setAutoFillBackground(true);
    QPalette recordPalette = pnlRecord->palette();
    recordPalette.setColor(QPalette::Window, Qt::black);
    pnlRecord->setPalette(recordPalette);
    pnlRecord->resize(60, 27);

    sbRecord = makeBar(QStringLiteral("sbRecord"), MonitorSettings::kMinRecords, MonitorSettings::kMaxRecords, 10,
                       lblRecord, pnlFun1);
    sbRecord->resize(230, 20);
    connect(sbRecord, &QScrollBar::valueChanged, this, &MainWindow::sbRecordChange);

    edFile = new QLineEdit(m_context.paths.defaultCsv, pnlFun1);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->hide();
    btnFile = makeButton(QStringLiteral("btnFile"), QStringLiteral("File"), pnlFun1);
    btnFile->hide();
    btnTagLog = makeButton(QStringLiteral("btnTagLog"), QStringLiteral("Tag Log"), pnlFun1);
    btnTagLog->hide();
}

QWidget *MainWindow::buildLimitPage(const QString &pageName, const QString &what, int chartIndex, Limit low, Limit high)
{
    auto *page = new QWidget;
    page->setObjectName(pageName);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(2);

    const QString suffix = chartIndex == 0 ? QStringLiteral("T") : QStringLiteral("H");
    auto *bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("pnlLimit") + suffix);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(4);

    struct Side
    {
        Limit limit;
        const char *label;
        const char *name;
        QColor colour;
        int minimum, maximum;
        const char *confirm;
    };
    const Side sides[2] = {
        {low, " Min :", "Min", Qt::blue, MonitorSettings::kLowMin, MonitorSettings::kLowMax, "1"},
        {high, " Max :", "Max", Qt::red, MonitorSettings::kHighMin, MonitorSettings::kHighMax, "2"},
    };
    for (const Side &side : sides) {
        auto *label = new QLabel(what + QString::fromLatin1(side.label), bar);
        barLayout->addWidget(label);
        LimitControls &controls = limitControls(side.limit);
        controls.normalColour = side.colour;
        controls.panel = makeValuePanel(QStringLiteral("pnl") + side.name + suffix, side.colour, kPanelLook, bar);
        controls.panel->setFixedSize(46, 28);
        barLayout->addWidget(controls.panel);
        // The bar and its confirm button share one cell, so the button
        // covers the bar at every size, on every page, shown or not.
        auto *cell = new QWidget(bar);
        auto *cellLayout = new QGridLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        controls.bar = makeBar(QStringLiteral("sb") + side.name + suffix, side.minimum, side.maximum, 5, label, cell);
        controls.bar->setMinimumWidth(60);
        controls.confirm =
            makeButton(QStringLiteral("btnConfirm") + suffix + side.confirm, QStringLiteral("confirm"), cell);
        QSizePolicy keepRoom = controls.confirm->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        controls.confirm->setSizePolicy(keepRoom);
        controls.confirm->hide();
        cellLayout->addWidget(controls.bar, 0, 0, Qt::AlignVCenter);
        cellLayout->addWidget(controls.confirm, 0, 0);
        barLayout->addWidget(cell, 1);
        const Limit limit = side.limit;
        connect(controls.bar, &QScrollBar::valueChanged, this, [this, limit] { limitChanged(limit); });
        connect(controls.confirm, &QPushButton::clicked, this, [this, limit] { acknowledge(limit); });
    }

    auto *box3D = new QCheckBox(QStringLiteral("3&D"), bar);
    box3D->setObjectName(QStringLiteral("cbx3D") + suffix);
    box3D->hide();
    barLayout->addWidget(box3D);
    (chartIndex == 0 ? cbx3DT : cbx3DH) = box3D;
    auto *print = makeButton(QStringLiteral("btnPrint") + suffix, QStringLiteral("Print"), bar);
    print->hide();
    barLayout->addWidget(print);
    pageLayout->addWidget(bar);

    LiveChart &live = m_charts[chartIndex];
    live.chart = new QChart;
    live.chart->setObjectName(QStringLiteral("Chart%1").arg(chartIndex + 1));
    live.seriesMax = makeLimitSeries(QStringLiteral("SeriesMax%1").arg(chartIndex + 1), QStringLiteral("Max"), Qt::red);
    live.seriesMin =
        makeLimitSeries(QStringLiteral("SeriesMin%1").arg(chartIndex + 1), QStringLiteral("Min"), Qt::blue);
    live.chart->addSeries(live.seriesMax);
    live.chart->addSeries(live.seriesMin);
    live.axisX = new QDateTimeAxis;
    live.axisX->setFormat(QStringLiteral("hh:mm:ss"));
    live.axisX->setTickCount(5);
    const QDateTime now = QDateTime::currentDateTime();
    live.axisX->setRange(now, now.addSecs(60));
    live.axisY = new QValueAxis;
    live.axisY->setLabelFormat(QStringLiteral("%d"));
    keepWholeTicks(live.axisY);
    live.chart->addAxis(live.axisX, Qt::AlignBottom);
    live.chart->addAxis(live.axisY, Qt::AlignLeft);
    for (QLineSeries *series : {live.seriesMax, live.seriesMin}) {
        series->attachAxis(live.axisX);
        series->attachAxis(live.axisY);
    }
    live.view = new QChartView(live.chart, page);
    live.view->setObjectName(live.chart->objectName());
    live.view->setRenderHint(QPainter::Antialiasing);
    // Every tag's line in a list that scrolls: the chart's own legend cuts
    // off what does not fit its height.
    live.legend = new LegendList(page);
    live.legend->setObjectName(QStringLiteral("lstLegend") + suffix);
    live.legend->setAccessibleName(what + QStringLiteral(" legend"));
    live.legend->setSelectionMode(QAbstractItemView::NoSelection);
    live.legend->setFocusPolicy(Qt::NoFocus);
    auto *chartRow = new QHBoxLayout;
    chartRow->addWidget(live.view, 1);
    chartRow->addWidget(live.legend);
    pageLayout->addLayout(chartRow, 1);
    return page;
}

QWidget *MainWindow::buildCommandColumn(QWidget *parent)
{
    pnlFun = new QWidget(parent);
    pnlFun->setObjectName(QStringLiteral("pnlFun"));
    pnlFun->setFixedWidth(kCommandColumnWidth);
    auto *layout = new QVBoxLayout(pnlFun);
    layout->setContentsMargins(1, 24, 1, 4);
    layout->setSpacing(8);

    auto add = [&](const char *name, const char *text, bool visible) {
        QPushButton *button = makeButton(QString::fromLatin1(name), QString::fromLatin1(text), pnlFun);
        button->setMinimumHeight(34);
        button->setVisible(visible);
        layout->addWidget(button);
        return button;
    };
    btnRead = add("btnRead", "Read TAG", true);
    btnDataBase = add("btnDataBase", "Data Log", true);
    btnReader = add("btnReader", "Reader Setup", true);
    btnTag = add("btnTag", "Add Tag", true);
    btnClear = add("btnClear", "Clear[All]", true);
    btnExit = add("btnExit", "&Exit", true);
    // Hidden commands: CSV export and import, the tag report and chart
    // printing are bound by the export unit.
    btnReport = add("btnReport", "Report", false);
    btnSave = add("btnSave", "Save", false);
    btnLoad = add("btnLoad", "Load", false);
    btnChart = add("btnChart", "Chart", false);

    auto addNumberBox = [&](const char *editName, const char *upDownName, QLineEdit *&edit, QSpinBox *&upDown) {
        edit = new QLineEdit(pnlFun);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setReadOnly(true);
        edit->hide();
        upDown = new QSpinBox(pnlFun);
        upDown->setObjectName(QString::fromLatin1(upDownName));
        upDown->setRange(1, 5000);
        upDown->setReadOnly(true);
        upDown->hide();
        edit->setText(QString::number(upDown->value()));
        connect(upDown, &QSpinBox::valueChanged, edit, [edit](int value) { edit->setText(QString::number(value)); });
        layout->addWidget(edit);
        layout->addWidget(upDown);
    };
    addNumberBox("Edit1", "UpMin", Edit1, UpMin);
    addNumberBox("Edit2", "UpMax", Edit2, UpMax);
    layout->addStretch(1);

    connect(btnRead, &QPushButton::clicked, this, &MainWindow::btnReadClick);
    connect(btnDataBase, &QPushButton::clicked, this, &MainWindow::btnDataBaseClick);
    connect(btnReader, &QPushButton::clicked, this, &MainWindow::btnReaderClick);
    connect(btnTag, &QPushButton::clicked, this, &MainWindow::btnTagClick);
    connect(btnClear, &QPushButton::clicked, this, &MainWindow::btnClearClick);
    connect(btnExit, &QPushButton::clicked, this, &MainWindow::btnExitClick);
    return pnlFun;
}

void MainWindow::buildMenu()
{
    QMenuBar *mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));

    QMenu *reader = mnuMain->addMenu(QStringLiteral("Reader "));
    reader->setObjectName(QStringLiteral("mnuReader"));
    QAction *readerList = reader->addAction(QStringLiteral("Reader List"));
    readerList->setObjectName(QStringLiteral("mnuReaderList"));
    connect(readerList, &QAction::triggered, this, &MainWindow::btnReaderClick);
    addSubZeroOption(reader);

    QMenu *information = mnuMain->addMenu(QStringLiteral("Information"));
    information->setObjectName(QStringLiteral("mnuInformation"));
    for (const char *entry : {"&Report", "&Save", "&Load"}) {
        QAction *action = information->addAction(QString::fromLatin1(entry));
        action->setObjectName(QStringLiteral("mnu") + QString::fromLatin1(entry + 1));
    }
    information->menuAction()->setVisible(false);

    buildAlarmMenu(mnuMain);

    QAction *clear = mnuMain->addAction(QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("mnuClear"));
    connect(clear, &QAction::triggered, this, &MainWindow::btnClearClick);
    QAction *exit = mnuMain->addAction(QStringLiteral("&Exit"));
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
    QAction *log = alarm->addAction(QStringLiteral("Alarm Log"));
    log->setObjectName(QStringLiteral("mnuAlarmLog"));
    connect(log, &QAction::triggered, this, &MainWindow::openAlarmLog);
    QAction *central = bar->addAction(QStringLiteral("Central Database"));
    central->setObjectName(QStringLiteral("mnuCentral"));
    connect(central, &QAction::triggered, this, &MainWindow::openCentralSettings);
}

void MainWindow::openCentralSettings()
{
    CentralSettingsDialog dialog(m_context.central, m_context.paths.settingsFile, this);
    if (dialog.exec() == QDialog::Accepted)
        m_central->restart(m_context.central);
    bringToFront(this);
}

void MainWindow::openAlarmLog()
{
    btnDataBaseClick();
    if (auto *viewer = qobject_cast<DataLogViewer *>(m_dataBase.data()))
        viewer->showAlarmsFor(QDate::currentDate());
}

void MainWindow::openAlarmSettings()
{
    AlarmSettingsDialog dialog(m_context.alarm, m_context.paths.settingsFile, this);
    dialog.exec();
    bringToFront(this);
}

void MainWindow::addSubZeroOption(QMenu *menu)
{
    // In the Reader menu, so the menu bar keeps its own entries.
    menu->addSeparator();
    mnuSubZero = menu->addAction(QStringLiteral("Sub-zero temperatures"));
    mnuSubZero->setObjectName(QStringLiteral("mnuSubZero"));
    mnuSubZero->setCheckable(true);
    mnuSubZero->setChecked(m_context.monitor.subZero);
    applyTemperatureLimitRange();
    connect(mnuSubZero, &QAction::toggled, this, &MainWindow::setSubZero);
}

void MainWindow::setSubZero(bool on)
{
    m_context.monitor.subZero = on;
    // The option holds for this run even when it cannot be kept; the box says why.
    writeSubZero(IniFile(m_context.paths.settingsFile, writeFailureBox(this)), on);
    applyTemperatureLimitRange();
}

void MainWindow::applyTemperatureLimitRange()
{
    const bool subZero = m_context.monitor.subZero;
    // A bar whose value falls outside moves inside and its handler runs.
    limitBar(Limit::TemperatureLow)
        ->setRange(subZero ? MonitorSettings::kSubZeroLowMin : MonitorSettings::kLowMin, MonitorSettings::kLowMax);
    limitBar(Limit::TemperatureHigh)
        ->setRange(subZero ? MonitorSettings::kSubZeroHighMin : MonitorSettings::kHighMin, MonitorSettings::kHighMax);
}

void MainWindow::buildStatusBar()
{
    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    m_statusPanel = new QLabel(sbMain);
    m_statusPanel->setObjectName(QStringLiteral("sbMainPanel"));
    m_statusPanel->setTextFormat(Qt::PlainText);
    sbMain->addWidget(m_statusPanel, 1);
    setStatusBar(sbMain);
    ShapeImage = new BusyLamp(sbMain);
    m_central = std::make_unique<CentralStatus>(sbMain, m_context.paths);
    m_central->restart(m_context.central);
}

// --- Grid ----------------------------------------------------------------

void MainWindow::resetGrid()
{
    grdUID->clearContents();
    grdUID->setRowCount(0);
    grdUID->setColumnCount(GridColumnCount);
    // A CSV load into an empty grid leaves six columns, so the titles are
    // given afresh rather than renamed.
    for (int c = 0; c < GridColumnCount; ++c)
        grdUID->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(kGridColumns[c].title)));
}

int MainWindow::tagRowCount() const { return grdUID->rowCount(); }

bool MainWindow::isRowSelected(int row) const { return !cellText(row, ColSelected).trimmed().isEmpty(); }

int MainWindow::findUidRow(const QString &uid) const
{
    for (int row = 0; row < grdUID->rowCount(); ++row) {
        if (cellText(row, ColUid) == uid)
            return row;
    }
    return -1;
}

int MainWindow::appendGridRow()
{
    const int row = grdUID->rowCount();
    grdUID->insertRow(row);
    setCellText(row, ColNo, QString::number(row + 1));
    return row;
}

QString MainWindow::cellText(int row, int column) const
{
    const QTableWidgetItem *item = grdUID->item(row, column);
    return item ? item->text() : QString();
}

void MainWindow::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grdUID->item(row, column))
        item->setText(text);
    else
        grdUID->setItem(row, column, new QTableWidgetItem(text));
}

void MainWindow::reload()
{
    resetGrid();
    const IniFile settings(m_context.paths.settingsFile);
    const bool haveReader = loadActiveReader(settings, m_context.reader);
    m_statusPanel->setText(haveReader ? activeReaderText(m_context.reader) : QString());

    for (const TagEntry &tag : TagRegistry(settings).loadForMonitoring()) {
        if (findUidRow(tag.uid) >= 0)
            continue;
        const int row = appendGridRow();
        setCellText(row, ColName, tag.name);
        setCellText(row, ColUid, tag.uid);
    }
    if (grdUID->rowCount() > 0) {
        grdUID->setCurrentCell(0, ColName);
        grdUID->selectRow(0);
    }
    grdUID->scrollToTop();
    showDataPage();
}

void MainWindow::showDataPage() { pcMain->setCurrentWidget(tsLog); }

QString MainWindow::statusText() const { return m_statusPanel->text(); }

void MainWindow::grdUIDClick()
{
    if (grdUID->rowCount() == 0 || !btnExit->isEnabled())
        return;
    const int row = grdUID->currentRow();
    if (row < 0)
        return;
    setCellText(row, ColSelected, isRowSelected(row) ? QString() : QString::fromLatin1(kSelectedMark));
}

void MainWindow::grdUIDDblClick()
{
    if (grdUID->rowCount() > 0)
        showTagChartWindow();
}

void MainWindow::showTagChartWindow()
{
    const int row = grdUID->currentRow();
    if (row < 0 || !m_monitor)
        return;
    QWidget *chart = m_monitor->chartWindowFor(cellText(row, ColUid));
    if (!chart)
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const TagChartPlacement place = placeTagChartWindow(screen->availableGeometry(), frameGeometry(), stateOf(this));
    if (place.restoreMain)
        showNormal();
    setOuterGeometry(this, place.main, this);
    setOuterGeometry(chart, place.chart, this);
    chart->show();
    chart->raise();
    // The operator asked for it; chart windows otherwise show without the focus.
    chart->activateWindow();
}

void MainWindow::showAlarmedTagChartWindow(const QString &uid)
{
    auto *chart = m_monitor ? qobject_cast<TagChartWindow *>(m_monitor->chartWindowFor(uid)) : nullptr;
    const QScreen *screen = this->screen();
    if (!chart || !screen)
        return;
    // One that is up stays where the operator may have put it.
    if (!chart->isVisible()) {
        const QRect column =
            isVisible() && !isMinimized() ? QRect(pnlFun->mapToGlobal(QPoint(0, 0)), pnlFun->size()) : QRect();
        setOuterGeometry(chart,
                         placeAlarmedTagChart(screen->availableGeometry(), column, TagChartWindow::kAlarmedSize,
                                              chartWindowCorners()),
                         this);
    }
    chart->comeForward();
}

// --- Window events ---------------------------------------------------------

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        keepOnScreen(this);
        formShow();
    }
}

void MainWindow::formShow()
{
    reload();
    for (LiveChart &live : m_charts)
        live.chart->setTitle(QString());
    const MonitorSettings limits = m_context.monitor;
    setAxisAround(m_charts[0].axisY, limits.temperatureLow, limits.temperatureHigh);
    setAxisAround(m_charts[1].axisY, limits.humidityLow, limits.humidityHigh);

    sbRecord->setValue(limits.maxRecordCount);
    sbRecordChange();

    // The bars move together with their handlers blocked: a low bar moved
    // first would otherwise push its high bar before that gets its own value.
    const std::pair<Limit, int> positions[] = {
        {Limit::TemperatureLow, limits.temperatureLow},
        {Limit::TemperatureHigh, limits.temperatureHigh},
        {Limit::HumidityLow, limits.humidityLow},
        {Limit::HumidityHigh, limits.humidityHigh},
    };
    for (const auto &[limit, value] : positions) {
        QSignalBlocker block(limitBar(limit));
        limitBar(limit)->setValue(value);
    }
    for (const auto &position : positions)
        limitChanged(position.first);
    tmrShow->start();
}

void MainWindow::tmrShowTimer()
{
    tmrShow->stop();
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
    releaseOnClose();
    QMainWindow::closeEvent(event);
}

void MainWindow::releaseOnClose()
{
    if (m_released)
        return;
    m_released = true;
    delete m_dataBase;
    if (m_monitor)
        m_monitor->releaseAll();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlFun1 && event->type() == QEvent::Resize)
        pnlFun1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::pnlFun1Resize()
{
    const int top = (kTopBarHeight - lblRecord->height()) / 2;
    lblRecord->move(pnlFun1->width() - kRecordControlsOffset, top);
    pnlRecord->move(lblRecord->geometry().right() + 1, (kTopBarHeight - pnlRecord->height()) / 2);
    sbRecord->move(pnlRecord->geometry().right() + 1, (kTopBarHeight - sbRecord->height()) / 2);
}

// --- Commands ----------------------------------------------------------------

void MainWindow::btnReadClick()
{
    if (!m_monitor) {
        // HOOK(monitor): the monitoring loop is installed with setMonitor().
        return;
    }
    m_monitor->startOrStop();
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
    if (!QFileInfo::exists(m_context.paths.dataLogFile))
        return;
    // Created once and kept until this window closes; it never blocks it.
    if (!m_dataBase)
        m_dataBase = new DataLogViewer(m_context, this);
    m_dataBase->show();
    m_dataBase->raise();
    m_dataBase->activateWindow();
}

void MainWindow::btnReaderClick()
{
    if (!btnExit->isEnabled())
        return;
    {
        ReaderListWindow list(m_context, this);
        list.exec();
    }
    bringToFront(this);
    reload();
}

void MainWindow::btnTagClick()
{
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

void MainWindow::btnClearClick()
{
    // Clearing releases the per-tag displays, which a running loop still
    // uses; the menu entry is refused like the disabled button.
    if (!btnClear->isEnabled())
        return;
    bringToFront(this);
    if (grdUID->rowCount() == 0) {
        showDataPage();
        return;
    }
    if (!askNoByDefault(this, QString::fromLatin1(kClearQuestion))) {
        showDataPage();
        return;
    }
    const ClearOutcome outcome = clearTagsAndReadings(m_context.paths.settingsFile, m_context.paths.dataLogFile);
    // The grid shows what the settings file holds.
    if (outcome.tagsRemoved) {
        if (m_monitor)
            m_monitor->releaseDisplays();
        resetGrid();
    }
    if (!outcome.failure.isEmpty())
        showMessage(this, outcome.failure);
    showDataPage();
}

void MainWindow::btnExitClick() { close(); }

void MainWindow::mnuExitClick()
{
    // Closing during a run stops the loop once the reading in flight is logged.
    if (m_monitor && m_monitor->isRunning() && !askNoByDefault(this, QString::fromLatin1(kStopAndExitQuestion)))
        return;
    close();
}

// --- Record count and limits -------------------------------------------------

void MainWindow::sbRecordChange()
{
    pnlRecord->setText(QString::number(sbRecord->value()));
    m_context.monitor.maxRecordCount = sbRecord->value();
}

void MainWindow::sbMinTChange() { limitChanged(Limit::TemperatureLow); }
void MainWindow::sbMaxTChange() { limitChanged(Limit::TemperatureHigh); }
void MainWindow::sbMinHChange() { limitChanged(Limit::HumidityLow); }
void MainWindow::sbMaxHChange() { limitChanged(Limit::HumidityHigh); }

void MainWindow::limitChanged(Limit limit)
{
    const bool temperature = limit == Limit::TemperatureLow || limit == Limit::TemperatureHigh;
    const bool isLow = limit == Limit::TemperatureLow || limit == Limit::HumidityLow;
    const Limit partner = static_cast<Limit>(static_cast<int>(limit) ^ 1);
    int &low = temperature ? m_context.monitor.temperatureLow : m_context.monitor.humidityLow;
    int &high = temperature ? m_context.monitor.temperatureHigh : m_context.monitor.humidityHigh;
    LiveChart &live = m_charts[temperature ? 0 : 1];

    // The humidity chart's title names the last reading and stays.
    if (temperature)
        live.chart->setTitle(QString());
    const int position = limitBar(limit)->value();
    limitControls(limit).panel->setText(QString::number(position));
    (isLow ? low : high) = position;

    // Moving the partner bar runs its own change handler through the signal.
    QScrollBar *other = limitBar(partner);
    if (isLow && low >= other->value())
        other->setValue(low + 1);
    else if (!isLow && other->value() >= high)
        other->setValue(high - 1);
    setAxisAround(live.axisY, low, high);
}

QScrollBar *MainWindow::limitBar(Limit limit) const { return limitControls(limit).bar; }

void MainWindow::btnConfirmT1Click() { acknowledge(Limit::TemperatureLow); }
void MainWindow::btnConfirmT2Click() { acknowledge(Limit::TemperatureHigh); }
void MainWindow::btnConfirmH1Click() { acknowledge(Limit::HumidityLow); }
void MainWindow::btnConfirmH2Click() { acknowledge(Limit::HumidityHigh); }

void MainWindow::acknowledge(Limit limit)
{
    LimitControls &controls = limitControls(limit);
    controls.alarm = false;
    controls.acknowledged = true;
    if (m_monitor)
        m_monitor->limitAcknowledged(Quantity(int(limit) / 2), LimitSide(int(limit) % 2));
    controls.confirm->hide();
    controls.confirm->stackUnder(controls.bar);
    setPanelColour(limit, controls.normalColour);
}

bool MainWindow::raiseAlarm(Limit limit)
{
    LimitControls &controls = limitControls(limit);
    if (controls.acknowledged)
        return false;
    controls.alarm = true;
    controls.confirm->show();
    controls.confirm->raise();
    return true;
}

bool MainWindow::isAlarmed(Limit limit) const { return limitControls(limit).alarm; }
bool MainWindow::isAcknowledged(Limit limit) const { return limitControls(limit).acknowledged; }

void MainWindow::clearAlarms()
{
    for (LimitControls &controls : m_limits)
        controls.alarm = false;
}

void MainWindow::resetAlarms()
{
    for (LimitControls &controls : m_limits) {
        controls.alarm = false;
        controls.acknowledged = false;
        controls.confirm->hide();
    }
}

void MainWindow::setPanelColour(Limit limit, const QColor &colour)
{
    setDigitColour(limitControls(limit).panel, colour);
}

// --- Loop state ----------------------------------------------------------------

void MainWindow::setReadCaption(bool running)
{
    btnRead->setText(running ? QStringLiteral("Stop Read") : QStringLiteral("Read TAG"));
}

void MainWindow::setCommandsEnabled(bool enabled)
{
    for (QPushButton *button : {btnReader, btnTag, btnClear, btnExit})
        button->setEnabled(enabled);
    if (enabled)
        pnlFun->setEnabled(true);
}

void MainWindow::setLimitBarsEnabled(bool enabled)
{
    for (const LimitControls &controls : m_limits)
        controls.bar->setEnabled(enabled);
    // Which readings count cannot change in the middle of a loop.
    mnuSubZero->setEnabled(enabled);
}

void MainWindow::showBusyLamp(bool on)
{
    ShapeImage->showIn(on);
    if (on)
        tmrBusy->start();
    else
        tmrBusy->stop();
}

void MainWindow::tmrBusyTimer()
{
    const QColor background = palette().color(QPalette::Window);
    for (int i = 0; i < static_cast<int>(m_limits.size()); ++i) {
        const LimitControls &controls = m_limits[i];
        if (!controls.alarm)
            continue;
        const Limit limit = static_cast<Limit>(i);
        const bool showingDigits = controls.panel->palette().color(QPalette::WindowText) == controls.normalColour;
        if (controls.acknowledged || !showingDigits)
            setPanelColour(limit, controls.normalColour);
        else
            setPanelColour(limit, background);
    }
    ShapeImage->blink();
}

// --- CSV export and import, tag report, chart printing -----------------------

void MainWindow::bindExportCommands()
{
    m_csv = std::make_unique<CsvCommands>(
        m_context.paths.defaultCsv, m_context.paths.dataFolder,
        platformCsvPrompts(
            this, [this](const QString &question) { return askYesNo(this, question); }, writeFailureBox(this)));

    connect(btnSave, &QPushButton::clicked, this, &MainWindow::btnSaveClick);
    connect(btnLoad, &QPushButton::clicked, this, &MainWindow::btnLoadClick);
    connect(btnFile, &QPushButton::clicked, this, &MainWindow::btnFileClick);
    connect(btnReport, &QPushButton::clicked, this, &MainWindow::btnReportClick);
    const std::pair<const char *, void (MainWindow::*)()> entries[] = {
        {"mnuReport", &MainWindow::btnReportClick},
        {"mnuSave", &MainWindow::btnSaveClick},
        {"mnuLoad", &MainWindow::btnLoadClick},
    };
    for (const auto &[name, handler] : entries) {
        if (QAction *action = menuBar()->findChild<QAction *>(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, handler);
    }
    // Both chart pages' print buttons print the temperature chart.
    for (const char *name : {"btnPrintT", "btnPrintH"}) {
        if (QPushButton *print = findChild<QPushButton *>(QString::fromLatin1(name)))
            connect(print, &QPushButton::clicked, this, &MainWindow::btnPrintClick);
    }
}

void MainWindow::btnSaveClick()
{
    m_csv->save(*grdUID, m_context.reader.name, QDate::currentDate());
    edFile->setText(m_csv->currentFile());
    bringToFront(this);
}

void MainWindow::btnLoadClick()
{
    const CsvAppended appended = m_csv->load(*grdUID);
    edFile->setText(m_csv->currentFile());
    if (appended.first > 0) {
        UpMin->setValue(appended.first);
        UpMax->setValue(appended.last);
    }
    bringToFront(this);
}

void MainWindow::btnFileClick()
{
    m_csv->chooseFile();
    edFile->setText(m_csv->currentFile());
}

void MainWindow::btnReportClick() { m_report.run(*this, pnlFun->isEnabled(), *grdUID, m_reportTitle); }

void MainWindow::btnPrintClick()
{
    if (grdUID->rowCount() > 0)
        printChart(*m_charts[0].chart, m_reportTitle, this);
}

} // namespace plova
