/*
 * Builds and runs the data log window. A tag list picks a tag and the range row gives dates and
 * times. view() then opens that range from the current log source, fills the row table, draws the
 * temperature and humidity charts, and lists alarms and audit events for the same range. The
 * source is this station's log file or, when the central database is on, a CentralLogSource picked
 * in the combo box. cbSourceChange swaps the source and reloads everything read from it. Any
 * change of the shared ChartSpan runs showSpan, which moves both charts and rereads points once
 * the change settles.
 */
#include "ui/DataLogViewer.h"

#include "central/CentralLogSource.h"
#include "datalog/DataLog.h"
#include "datalog/Decimate.h"
#include "datalog/LocalLogSource.h"
#include "datalog/LogQueries.h"
#include "datalog/RangeTableModel.h"
#include "datalog/ReadingRuns.h"
#include "export/PrintChart.h"
#include "export/RangeCsvExport.h"
#include "export/RangeReport.h"
#include "monitor/ChartText.h"
#include "platform/VisibleText.h"
#include "settings/AppContext.h"
#include "ui/AlarmLogPage.h"
#include "ui/AuditTrailPage.h"
#include "ui/CentralWait.h"
#include "ui/ChainCheck.h"
#include "ui/ChartSpan.h"
#include "ui/ColumnFit.h"
#include "ui/DateBox.h"
#include "ui/MessageBoxes.h"
#include "ui/RangeOutput.h"
#include "ui/ScreenFit.h"
#include "ui/StepProgress.h"
#include "ui/TagLimitsInForce.h"
#include "ui/ValuePanel.h"
#include "ui/ViewerChartPage.h"
#include "ui/ZoomChartView.h"

#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace plova {

namespace {

// view() appends the tag's name, uid and station to this title.
constexpr auto kCaption = "Data Log";
// The value axis range that clearView gives both charts while no range is shown.
constexpr int kEmptyAxisLow = 0, kEmptyAxisHigh = 9999;
// Columns of the tag list.
constexpr int kNameColumn = 1, kUidColumn = 2, kStationColumn = 3;

// The window bar moves a long range's table window by this many rows a step.
constexpr qint64 kWindowStep = 1000;

// An HH:MM edit: the mask takes four digits and shows blanks as underscores, and the fixed width
// fits "00:00" plus a margin for the frame.
QLineEdit *makeTimeEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setInputMask(QStringLiteral("99:99;_"));
    edit->setText(text);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 16);
    return edit;
}

// Returns a DateBox through its QDateEdit base, with a calendar popup and a year/month/day
// display.
QDateEdit *makeDateEdit(const QString &name)
{
    auto *edit = new DateBox;
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return edit;
}

// Whether text shows without a missing-glyph box: every font Qt draws it
// with, fallbacks included, has its characters.
bool drawable(const QString &text, const QFont &font)
{
    // Lays the text out as one line, so Qt picks the fonts it would really draw with, fallbacks
    // included; each glyph run carries the raw font it used.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const QList<uint> characters = text.toUcs4();
    // Every run's font must support every character of the whole text, not just its own run's; a
    // layout with no runs counts as not drawable.
    return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [&](const QGlyphRun &run) {
        return std::all_of(characters.begin(), characters.end(),
                           [&](uint c) { return run.rawFont().supportsCharacter(c); });
    });
}

// The wave dash between the two ends of the range; a plain "~" where no
// installed font has it.
QString rangeSeparator(const QFont &font)
{
    const QString waveDash = QStringLiteral("\uFF5E");
    return drawable(waveDash, font) ? waveDash : QStringLiteral("~");
}

} // namespace

// Starts on this station's log; a central source is made only when the combo box picks it.
DataLogViewer::DataLogViewer(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_context(context),
      m_source(std::make_unique<LocalLogSource>(context.paths.dataLogFile)),
      m_rows(new RangeTableModel(this)),
      m_span(new ChartSpan(this)),
      m_centralLimits(CentralLogSource::kLimits)
{
    setObjectName(QStringLiteral("frmDataBase"));
    setWindowTitle(QLatin1String(kCaption));
    buildLayout();
    // Built after buildLayout because it needs sbMain, which buildLayout creates.
    m_output = std::make_unique<RangeOutput>(*this, *sbMain, context, *m_rows, m_source);
    resize(980, 620);
}

DataLogViewer::~DataLogViewer() = default;

// Creates every child widget and wires its signals. It runs before m_output exists, so its
// connections may only reach m_output later, on user action.
void DataLogViewer::buildLayout()
{
    pnlUid = new QWidget;
    pnlUid->setObjectName(QStringLiteral("pnlUid"));
    cbSource = new QComboBox;
    cbSource->setObjectName(QStringLiteral("cbSource"));
    cbSource->setAccessibleName(QStringLiteral("Data source"));
    cbSource->addItem(QStringLiteral("This station's log"));
    // It may shrink below its longest text, so the viewer fits a small screen
    // with the range row's buttons all in place.
    cbSource->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps room for at least four characters however far the combo box shrinks.
    cbSource->setMinimumContentsLength(4);
    connect(cbSource, &QComboBox::currentIndexChanged, this, &DataLogViewer::cbSourceChange);
    // Columns NO, Name, UID and Station; Station shows only while the central source is chosen
    // (see cbSourceChange).
    grdUID = new QTableWidget(0, 4);
    grdUID->setObjectName(QStringLiteral("grdUID"));
    grdUID->setHorizontalHeaderLabels(
        {QStringLiteral("NO"), QStringLiteral("Name"), QStringLiteral("UID"), QStringLiteral("Station")});
    grdUID->setColumnHidden(kStationColumn, true);
    grdUID->verticalHeader()->hide();
    grdUID->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUID->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The station column too stays in sight when the central database's
    // tags are listed.
    (new ColumnFit(grdUID, {36, 100}))->keepAllInView();
    auto *uidLayout = new QVBoxLayout(pnlUid);
    uidLayout->setContentsMargins(0, 0, 0, 0);
    // Screen readers here name a combo box by its current text and say what
    // it is for through the label it is the buddy of.
    auto *lblSource = new QLabel(QStringLiteral("Data source"));
    lblSource->setObjectName(QStringLiteral("lblSource"));
    lblSource->setBuddy(cbSource);
    uidLayout->addWidget(lblSource);
    uidLayout->addWidget(cbSource);
    uidLayout->addWidget(grdUID);
    // Under the tag list: the range row has no room left on a small screen.
    btnVerify = new QPushButton(QStringLiteral("Verify Data Log"));
    btnVerify->setObjectName(QStringLiteral("btnVerify"));
    uidLayout->addWidget(btnVerify);
    // A click views the clicked tag at once; merely moving the current row does not.
    connect(grdUID, &QTableWidget::cellClicked, this, &DataLogViewer::grdUIDClick);

    pnlRange = new QWidget;
    pnlRange->setObjectName(QStringLiteral("pnlRange"));
    dtStart = makeDateEdit(QStringLiteral("dtStart"));
    dtEnd = makeDateEdit(QStringLiteral("dtEnd"));
    edTimeStart = makeTimeEdit(QStringLiteral("edTimeStart"), QStringLiteral("00:00"));
    edTimeEnd = makeTimeEdit(QStringLiteral("edTimeEnd"), QStringLiteral("23:59"));
    // The range row has no labels to name its inputs by.
    dtStart->setAccessibleName(QStringLiteral("From date"));
    edTimeStart->setAccessibleName(QStringLiteral("From time"));
    dtEnd->setAccessibleName(QStringLiteral("To date"));
    edTimeEnd->setAccessibleName(QStringLiteral("To time"));
    lblTo = new QLabel;
    lblTo->setObjectName(QStringLiteral("lblTo"));
    lblTo->setText(rangeSeparator(lblTo->font()));
    // The ampersand makes Alt+V the button's shortcut.
    btnView = new QPushButton(QStringLiteral("View(&V)"));
    btnView->setObjectName(QStringLiteral("btnView"));
    btnExport = new QPushButton(QStringLiteral("Export CSV"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    // Export and Report appear only after view() finds rows; clearView hides them again.
    btnExport->hide();
    btnReport = new QPushButton(QStringLiteral("Report"));
    btnReport->setObjectName(QStringLiteral("btnReport"));
    // Named like the menu bar's menus, so that screen readers list it too.
    auto *reportMenu = new QMenu(QStringLiteral("Report"), btnReport);
    reportMenu->setObjectName(QStringLiteral("mnuReport"));
    reportMenu->setAccessibleName(QStringLiteral("Report"));
    reportMenu->addAction(QStringLiteral("Save as PDF..."), this, &DataLogViewer::btnReportPdfClick);
    reportMenu->addAction(QStringLiteral("Print..."), this, &DataLogViewer::btnReportPrintClick);
    btnReport->setMenu(reportMenu);
    btnReport->hide();
    // Their places are kept while they are hidden, so View stays where it
    // was when they appear and a click meant for it lands on it.
    for (QPushButton *button : {btnExport, btnReport}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }
    btnExit = new QPushButton(QStringLiteral("&Exit"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *rangeLayout = new QHBoxLayout(pnlRange);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{dtStart, edTimeStart, lblTo, dtEnd, edTimeEnd})
        rangeLayout->addWidget(w);
    rangeLayout->addStretch(1);
    rangeLayout->addWidget(btnView);
    rangeLayout->addWidget(btnExport);
    rangeLayout->addWidget(btnReport);
    rangeLayout->addWidget(btnExit);
    connect(btnView, &QPushButton::clicked, this, &DataLogViewer::view);
    connect(btnVerify, &QPushButton::clicked, this, &DataLogViewer::btnVerifyClick);
    connect(btnExport, &QPushButton::clicked, this, &DataLogViewer::btnExportClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsLog = new QWidget;
    tsLog->setObjectName(QStringLiteral("tsLog"));
    dgdOData = new QTableView;
    dgdOData->setObjectName(QStringLiteral("dgdOData"));
    dgdOData->setModel(m_rows);
    dgdOData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgdOData->setSelectionMode(QAbstractItemView::SingleSelection);
    dgdOData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgdOData->setWordWrap(false);
    // Fixed row heights keep a table of a million rows as cheap as a short one.
    dgdOData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is set from the font, since fixed rows never measure their contents.
    dgdOData->verticalHeader()->setDefaultSectionSize(dgdOData->fontMetrics().height() + 6);
    dgdOData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dgdOData->horizontalHeader()->setSectionsClickable(true);
    dgdOData->horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 shows no sort indicator until sortByColumn succeeds.
    dgdOData->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    new ColumnFit(dgdOData, std::vector<int>(LogRange::ColumnCount, 110));
    // The viewer filters the viewport's wheel events to move the current row (see eventFilter).
    dgdOData->viewport()->installEventFilter(this);
    connect(dgdOData->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataLogViewer::sortByColumn);
    // Moves the window of a range too long for one table (see RangeTableModel).
    sbRows = new QScrollBar(Qt::Vertical);
    sbRows->setObjectName(QStringLiteral("sbRows"));
    sbRows->hide();
    // Each step of the bar moves the model's window by kWindowStep rows; for example, value 3
    // starts the window at row 3000.
    connect(sbRows, &QScrollBar::valueChanged, this,
            [this](int value) { m_rows->setWindowStart(qint64(value) * kWindowStep); });
    auto *logLayout = new QHBoxLayout(tsLog);
    logLayout->addWidget(dgdOData, 1);
    logLayout->addWidget(sbRows);
    pcMain->addTab(tsLog, QStringLiteral("Data"));

    // Both pages are given the same ChartSpan, so a zoom or pan of one moves the other too.
    m_temperature = std::make_unique<ViewerChartPage>(QStringLiteral("Temperature"), QStringLiteral("T"),
                                                      QStringLiteral("1"), *m_span);
    m_humidity = std::make_unique<ViewerChartPage>(QStringLiteral("Humidity"), QStringLiteral("H"), QStringLiteral("2"),
                                                   *m_span);
    pcMain->addTab(m_temperature->sheet(), QStringLiteral("Temperature"));
    pcMain->addTab(m_humidity->sheet(), QStringLiteral("Humidity"));
    m_alarms = new AlarmLogPage;
    // The alarm page starts on the local source; cbSourceChange switches it with the rest.
    m_alarms->setSource(m_source.get(), false);
    m_alarms->setExportFolder(m_context.paths.dataFolder);
    pcMain->addTab(m_alarms, QStringLiteral("Alarms"));
    m_audit = new AuditTrailPage(m_context.paths.dataLogFile);
    m_audit->setExportFolder(m_context.paths.dataFolder);
    pcMain->addTab(m_audit, QStringLiteral("Audit Trail"));
    pcMain->setCurrentWidget(tsLog);
    connect(m_temperature->printButton(), &QPushButton::clicked, this, &DataLogViewer::btnPrint1Click);
    connect(m_humidity->printButton(), &QPushButton::clicked, this, &DataLogViewer::btnPrint2Click);
    // showSpan runs on every span change, settled or not.
    connect(m_span, &ChartSpan::changed, this, &DataLogViewer::showSpan);

    auto *right = new QVBoxLayout;
    right->addWidget(pnlRange);
    right->addWidget(pcMain, 1);
    auto *body = new QHBoxLayout;
    // The tag panel takes one third of the width and the range row and tabs two thirds.
    body->addWidget(pnlUid, 1);
    body->addLayout(right, 2);
    sbMain = new QStatusBar;
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    connect(m_alarms, &AlarmLogPage::exported, sbMain,
            [this](const QString &path) { sbMain->showMessage(savedText(path)); });
    connect(m_audit, &AuditTrailPage::exported, sbMain,
            [this](const QString &path) { sbMain->showMessage(savedText(path)); });
    // Shown while a central read runs; busyChanged disables the inputs through setCentralBusy.
    m_wait = new CentralWait(QStringLiteral("Reading the central database..."));
    sbMain->addPermanentWidget(m_wait);
    connect(m_wait, &CentralWait::busyChanged, this, &DataLogViewer::setCentralBusy);
    auto *window = new QVBoxLayout(this);
    // No bottom margin, so the status bar sits on the window's edge.
    window->setContentsMargins(6, 6, 6, 0);
    window->addLayout(body, 1);
    window->addWidget(sbMain);
}

void DataLogViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring the window, and
    // must not reset what the user is looking at.
    if (event->spontaneous())
        return;
    // The window is centred over the parent's window only on its first show; later shows keep
    // where the user moved it.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        move(parentWidget()->window()->geometry().center() - rect().center());
    }
    keepOnScreen(this);
    formShow();
}

// Resets on every show. The table is emptied and unsorted. The dates become yesterday to today.
// Each chart's axis reaches one unit beyond its limits, so the limit lines lie inside it. The tag
// list is reloaded.
void DataLogViewer::formShow()
{
    m_rows->clear();
    showWindowBar();
    m_sortedColumn = -1;
    dgdOData->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Runs before loadUidList, since it may switch the source that the list is read from.
    offerSources();
    const QDate today = QDate::currentDate();
    dtEnd->setDate(today);
    dtStart->setDate(today.addDays(-1));
    showLimits();
    const MonitorSettings &limits = m_context.monitor;
    m_temperature->reset(limits.temperatureLow - 1, limits.temperatureHigh + 1);
    m_humidity->reset(limits.humidityLow - 1, limits.humidityHigh + 1);
    loadUidList();
}

void DataLogViewer::loadUidList()
{
    // The list is emptied first, so a missing settings file leaves it empty.
    grdUID->setRowCount(0);
    sbMain->clearMessage();
    if (!QFileInfo::exists(m_context.paths.settingsFile))
        return;
    // A source problem is shown, but whatever tags came back are still listed.
    const QList<TagListEntry> tags = m_source->tags();
    if (!m_source->problem().isEmpty())
        sbMain->showMessage(m_source->problem());
    grdUID->setRowCount(int(tags.size()));
    for (int row = 0; row < tags.size(); ++row) {
        // The texts are in column order: NO counts from 1, then Name, UID and Station.
        const QString texts[] = {QString::number(row + 1), visibleText(tags[row].name), tags[row].uid,
                                 tags[row].station};
        for (int column = 0; column < grdUID->columnCount(); ++column) {
            // Columns narrowed to keep all in sight show their whole text here.
            auto *item = new QTableWidgetItem(texts[column]);
            item->setToolTip(texts[column]);
            grdUID->setItem(row, column, item);
        }
    }
    // Selects the first tag's Name cell so that hasTagRow holds; nothing is viewed until a click
    // or View.
    if (!tags.isEmpty())
        grdUID->setCurrentCell(0, 1);
    grdUID->scrollToTop();
}

// Both checks are needed: a list with rows can still have no current row (-1).
bool DataLogViewer::hasTagRow() const { return grdUID->rowCount() > 0 && grdUID->currentRow() >= 0; }

// Gives an empty string when no row is selected or the cell has no item.
QString DataLogViewer::tagCell(int column) const
{
    const QTableWidgetItem *item = hasTagRow() ? grdUID->item(grdUID->currentRow(), column) : nullptr;
    return item ? item->text() : QString();
}

// The Source values are the combo indices; -1 (no item) reads as 0, this station's log.
DataLogViewer::Source DataLogViewer::source() const { return Source(std::max(cbSource->currentIndex(), 0)); }

// Runs on every show, so the combo follows the central setting as it is now. The central item is
// added once, reconnected if chosen, or removed when central is off.
void DataLogViewer::offerSources()
{
    const bool central = m_context.central.isOn();
    if (central && cbSource->count() == 1)
        cbSource->addItem(QStringLiteral("Central database (all stations)"));
    if (central && source() == CentralSource)
        cbSourceChange(); // connects again, with the settings as they are now
    else if (!central && cbSource->count() > 1)
        cbSource->removeItem(CentralSource); // moves the choice to this station's log
}

// A central source replaces m_source only after it connects. Otherwise, and whenever local is
// chosen, a new local source is built. Either way the view is cleared and the tag list, alarms and
// audit page are reloaded from the source now in force.
void DataLogViewer::cbSourceChange()
{
    QString failure;
    if (source() == CentralSource) {
        auto central = std::make_unique<CentralLogSource>(m_context.central, m_wait->runner(), m_centralLimits);
        if (central->connect())
            m_source = std::move(central);
        else
            failure = central->problem();
    }
    if (source() == LocalSource || !failure.isEmpty()) {
        // Without the blocker, setting the index back would call this slot again from inside
        // itself.
        const QSignalBlocker quiet(cbSource);
        cbSource->setCurrentIndex(LocalSource);
        m_source = std::make_unique<LocalLogSource>(m_context.paths.dataLogFile);
    }
    const bool central = source() == CentralSource;
    grdUID->setColumnHidden(kStationColumn, !central);
    m_alarms->setSource(m_source.get(), central);
    m_audit->setCentral(central);
    clearView();
    loadUidList();
    listAlarms(); // none of the other source's events stay listed
    // The failure is shown last because loadUidList clears the status bar; shown earlier, it would
    // vanish.
    if (!failure.isEmpty())
        sbMain->showMessage(failure);
}

void DataLogViewer::setCentralBusy(bool busy)
{
    // Nothing that reads again while a read runs; the window still moves,
    // draws and cancels.
    for (QWidget *input : {pnlUid, pnlRange, static_cast<QWidget *>(pcMain)})
        input->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void DataLogViewer::hideEvent(QHideEvent *event)
{
    // A central read still running is cancelled before the window hides.
    if (m_wait->isBusy())
        m_wait->btnCancelWaitClick();
    QWidget::hideEvent(event);
}

void DataLogViewer::showLimits()
{
    const MonitorSettings &limits = m_context.monitor;
    m_temperature->showLimits(limits.temperatureLow, limits.temperatureHigh);
    m_humidity->showLimits(limits.humidityLow, limits.humidityHigh);
}

// Back to no range: buttons hidden, print titles cleared, the table empty with no sort indicator,
// limits redrawn and both charts at the empty axis. The window title is left as it was.
void DataLogViewer::clearView()
{
    m_temperature->printButton()->hide();
    m_humidity->printButton()->hide();
    btnExport->hide();
    btnReport->hide();
    m_temperaturePrintTitle.clear();
    m_humidityPrintTitle.clear();
    m_rows->clear();
    showWindowBar();
    m_sortedColumn = -1;
    dgdOData->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    showLimits();
    m_temperature->reset(kEmptyAxisLow, kEmptyAxisHigh);
    m_humidity->reset(kEmptyAxisLow, kEmptyAxisHigh);
}

// Reads the selected tag's range. The range row is disabled and a wait cursor shown until it
// returns. With no tag selected, or a start date after the end date, it only clears the view, but
// alarms and audit events are still listed.
void DataLogViewer::view()
{
    setCursor(Qt::WaitCursor);
    btnView->setFocus();
    pnlRange->setEnabled(false);
    sbMain->clearMessage();
    clearView();

    const RangeRequest request{tagCell(kUidColumn), dtStart->date(),   dtEnd->date(),
                               edTimeStart->text(), edTimeEnd->text(), tagCell(kStationColumn)};
    if (hasTagRow() && request.startDate <= request.endDate) {
        const QString name = tagCell(kNameColumn);
        // For example, name "Room 1" and uid "A7" give "Data Log Room 1[A7]", followed by a space
        // and the station when there is one.
        setWindowTitle(QLatin1String(kCaption) + QLatin1Char(' ') + name + QLatin1Char('[') + request.uid
                       + QLatin1Char(']')
                       + (request.station.isEmpty() ? QString() : QLatin1Char(' ') + request.station));
        // Without up-to-date summaries the range is read row by row: slower,
        // never different.
        prepareSource();
        // The source is asked for chart points for chartColumns() pixel columns; its rows become
        // the table's view.
        m_rows->setView(m_source->openRange(request, chartColumns()));
        if (!m_source->problem().isEmpty())
            sbMain->showMessage(m_source->problem());
        // Sized after setView, since the bar's range depends on the new row count.
        showWindowBar();
        const RangeRows *range = m_rows->view();
        if (range && range->rowCount() > 0) {
            const QString seriesTitle = name + QLatin1Char('[') + request.uid + QLatin1Char(']');
            const QString rangeText = rangeCaption(name, request);
            // Sub-zero temperatures: a freezer's range shows its own maximum.
            const RangeExtremes e = m_context.monitor.subZero ? range->extremes() : range->extremes().withStartValues();
            const RangeChart &points = range->chart();
            const CountingRules rules = countingRulesInForce(m_context);
            m_temperature->draw(seriesTitle, points.when, readingRuns(points.when, points.temperatures, true, rules),
                                e.temperatureMin, e.temperatureMax,
                                chartTitle(rangeText, e.temperatureMin, e.temperatureMax), chartColumns(),
                                limitPairInForce(m_context, request.uid, Quantity::Temperature));
            m_humidity->draw(seriesTitle, points.when, readingRuns(points.when, points.humidities, false, rules),
                             e.humidityMin, e.humidityMax, chartTitle(rangeText, e.humidityMin, e.humidityMax),
                             chartColumns(), limitPairInForce(m_context, request.uid, Quantity::Humidity));
            // Both charts share the span, so the temperature chart's axis gives the whole for
            // both.
            m_span->setWhole(m_temperature->axisStart(), m_temperature->axisEnd());
            m_chartDetail = points.detail;
            m_temperaturePrintTitle = m_humidityPrintTitle = rangeText;
            m_temperature->printButton()->show();
            m_humidity->printButton()->show();
            btnExport->show();
            btnReport->show();
            m_output->setViewed(name, request);
            // The first row becomes current so the wheel and the arrow keys start from the top.
            dgdOData->setCurrentIndex(m_rows->index(0, 0));
        }
    }
    // Runs even when the range had no rows, so the alarm and audit pages always match the edits.
    listAlarms();
    pnlRange->setEnabled(true);
    unsetCursor();
}

void DataLogViewer::listAlarms()
{
    // The range as the edits give it, each end to its whole minute.
    const int startSecond = LogRange::secondsOfDay(edTimeStart->text().toLatin1());
    const int endSecond = LogRange::secondsOfDay(edTimeEnd->text().toLatin1());
    // A start time that does not parse (negative) counts as midnight, and such an end time as the
    // day's end. A valid end covers its whole minute: for example, 23:59 reaches 23:59:59.999.
    const QDateTime from = dtStart->date().startOfDay().addSecs(std::max(startSecond, 0));
    const QDateTime to =
        endSecond < 0 ? dtEnd->date().endOfDay() : dtEnd->date().startOfDay().addSecs(endSecond).addMSecs(59999);
    m_alarms->setRange(tagCell(kUidColumn), tagCell(kStationColumn), from, to);
    m_alarms->refresh();
    m_audit->setRange(tagCell(kUidColumn), from, to);
    m_audit->refresh();
    if (!m_source->problem().isEmpty())
        sbMain->showMessage(m_source->problem());
}

// Opens one whole day on the local log with the alarm page listing every tag. Setting the combo to
// local runs cbSourceChange only if the index really changes.
void DataLogViewer::showAlarmsFor(const QDate &day)
{
    cbSource->setCurrentIndex(LocalSource);
    dtStart->setDate(day);
    dtEnd->setDate(day);
    edTimeStart->setText(QStringLiteral("00:00"));
    edTimeEnd->setText(QStringLiteral("23:59"));
    m_alarms->setAllTags(true);
    pcMain->setCurrentWidget(m_alarms);
    view();
}

// Summarizes the source once under a progress dialog; the callback passes each done/total count to
// the dialog and returns its answer to prepare().
bool DataLogViewer::prepareSource()
{
    if (m_source->isPrepared())
        return true;
    StepProgress progress(this, QStringLiteral("Summarizing the data log..."));
    return m_source->prepare([&](qint64 done, qint64 total) { return progress.report(done, total); });
}

// At least 800 columns, even without a screen: for example, a 1920-pixel screen gives 1920 and a
// 640-pixel one gives 800.
int DataLogViewer::chartColumns() const
{
    // Never more than four points per pixel column of the widest chart the
    // screen can show; the extremes come from every row.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return std::max(screen ? screen->size().width() : 0, 800);
}

// Sizes the bar to the rows beyond one window. For example, 2500500 rows with a 1000000-row window
// leave 1500500 beyond, giving a range of 0 to 1501: 1500 whole steps plus one for the rest. The
// signals are blocked so that resetting the value to 0 does not move the model's window.
void DataLogViewer::showWindowBar()
{
    const qint64 beyond = m_rows->totalRows() - m_rows->windowRows();
    const QSignalBlocker quiet(sbRows);
    sbRows->setRange(0, int(std::max<qint64>(beyond, 0) / kWindowStep + (beyond % kWindowStep ? 1 : 0)));
    sbRows->setValue(0);
    sbRows->setPageStep(int(std::max<qint64>(m_rows->windowRows() / kWindowStep, 1)));
    sbRows->setVisible(beyond > 0);
}

// While a drag goes on, only the axes of both charts move. Once the span settles, points are read
// again: the whole range's own points when the span is the whole, otherwise the span plus margins.
void DataLogViewer::showSpan(bool settled)
{
    RangeRows *range = m_rows->view();
    if (!range || !m_temperature->hasLine() || !m_humidity->hasLine())
        return;
    const double start = m_span->start(), end = m_span->end();
    m_temperature->showSpan(start, end);
    m_humidity->showSpan(start, end);
    if (!settled)
        return;
    // A little beyond both edges, so the lines reach them and a short pan
    // has points to show before the next read.
    const double margin = (end - start) / 10;
    const RangeChart points =
        m_span->isWhole() ? range->chart() : range->chartBetween(start - margin, end + margin, chartColumns());
    m_chartDetail = points.detail;
    const CountingRules rules = countingRulesInForce(m_context);
    m_temperature->replacePoints(readingRuns(points.when, points.temperatures, true, rules), chartColumns());
    m_humidity->replacePoints(readingRuns(points.when, points.humidities, false, rules), chartColumns());
}

// The tag list is disabled during view() so a second click cannot start another view before this
// one returns.
void DataLogViewer::grdUIDClick()
{
    if (!hasTagRow())
        return;
    pnlUid->setEnabled(false);
    btnView->setFocus();
    view();
    pnlUid->setEnabled(true);
}

// Does nothing with no rows. The sort can be cancelled through the progress dialog; only a
// finished sort changes m_sortedColumn, resets the window bar and moves to the first row.
void DataLogViewer::sortByColumn(int column)
{
    if (m_rows->rowCount() == 0)
        return;
    setCursor(Qt::WaitCursor);
    StepProgress progress(this, QStringLiteral("Sorting..."));
    if (m_rows->sortByColumn(column, [&] { return progress.report(0, 0); })) {
        m_sortedColumn = column;
        showWindowBar();
        dgdOData->setCurrentIndex(m_rows->index(0, 0));
    }
    // A cancelled sort keeps the order and the indicator it had.
    dgdOData->horizontalHeader()->setSortIndicator(m_sortedColumn, m_rows->sortedDescending() ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder);
    unsetCursor();
}

void DataLogViewer::btnPrint1Click()
{
    // Prints only while a range with rows is shown; the title is the one view() set.
    if (m_rows->rowCount() > 0)
        printChart(*m_temperature->chart(), m_temperaturePrintTitle, this);
}

void DataLogViewer::btnPrint2Click()
{
    if (m_rows->rowCount() > 0)
        printChart(*m_humidity->chart(), m_humidityPrintTitle, this);
}

// Slashes in the tag name become underscores, so the name cannot lead into a subfolder. The start
// and end dates follow as yyyyMMdd joined by '-'. dataFolder is joined with no separator added.
QString DataLogViewer::proposedPath(const QString &extension) const
{
    QString tagName = m_output->viewedName();
    tagName.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_context.paths.dataFolder + tagName + QLatin1Char('_')
           + dtStart->date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
           + dtEnd->date().toString(QStringLiteral("yyyyMMdd")) + extension;
}

void DataLogViewer::btnExportClick() { m_output->askAndExportCsv(proposedPath(QStringLiteral(".csv"))); }

// This and the methods below hand the work to RangeOutput, which holds the tag and range that
// view() last set.
bool DataLogViewer::exportCsv(const QString &path) { return m_output->exportCsv(path); }

void DataLogViewer::btnReportPdfClick() { m_output->askAndSaveReportPdf(proposedPath(QStringLiteral(".pdf"))); }

void DataLogViewer::btnReportPrintClick() { m_output->askAndPrintReport(); }

bool DataLogViewer::saveReportPdf(const QString &path) { return m_output->saveReportPdf(path); }

bool DataLogViewer::printReport(QPrinter &printer) { return m_output->printReport(printer); }

bool DataLogViewer::gatherReport(RangeReport &report) { return m_output->gatherReport(report); }

// Needs at least one row, or the clamp's upper end falls below 0; eventFilter calls this only when
// rows exist. The current column is kept, or column 0 when there is none.
void DataLogViewer::moveCurrentRow(int step)
{
    const int row = std::clamp(dgdOData->currentIndex().row() + step, 0, m_rows->rowCount() - 1);
    dgdOData->setCurrentIndex(m_rows->index(row, std::max(dgdOData->currentIndex().column(), 0)));
}

void DataLogViewer::btnVerifyClick()
{
    // The button stays disabled, with a status message, until the check returns.
    btnVerify->setEnabled(false);
    sbMain->showMessage(QStringLiteral("Verifying the data log..."));
    const ChainVerdict verdict = verifyChainKeepingEventsFlowing(m_context.paths.dataLogFile);
    sbMain->clearMessage();
    btnVerify->setEnabled(true);
    showMessage(this, verdict.text());
}

bool DataLogViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel moves the current row one row per notch instead of
    // scrolling the table.
    if (watched == dgdOData->viewport() && event->type() == QEvent::Wheel && m_rows->rowCount() > 0) {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A turn away from the user (positive y) moves up a row, a turn toward the user moves
        // down. A purely horizontal wheel moves nothing but is still consumed.
        if (delta != 0)
            moveCurrentRow(delta < 0 ? 1 : -1);
        // Consumed, so the table never scrolls by wheel while it has rows; an empty table gets the
        // normal handling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace plova
