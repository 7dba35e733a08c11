/*
 * A tag's chart window. It has a Data tab listing readings, and Temperature and Humidity tabs,
 * each with a message, min and max value panels, confirm buttons, and a chart that is built the
 * first time its tab is shown. The TagChart model holds the state; the window reads from it and
 * sends tab changes, confirmations, shows and closes back to it. tmrShow ticks the model's
 * blinking and brings the window forward. trmShowLog keeps the Data table on its newest row.
 * m_refresh repaints panels, table and charts while the window is visible. syncTimers starts and
 * stops all three from the model's flags and the window's visibility, and runs after construction,
 * after each model change, and on show and close.
 */
#include "ui/TagChartWindow.h"

#include "monitor/ChartText.h"
#include "ui/AcknowledgementDialog.h"
#include "ui/ChartBinder.h"
#include "ui/ColumnFit.h"
#include "ui/ReadingTableModel.h"
#include "ui/ScreenFit.h"
#include "ui/ValuePanel.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace plova {

namespace {

const QColor kValueColour = QColor(0, 160, 0);
constexpr ValuePanelLook kPanelLook{60, 20, true};

void setActive(QTimer *timer, bool active)
{
    // A timer changes state only on a real change, because start() on a running QTimer would
    // restart its interval.
    if (active && !timer->isActive())
        timer->start();
    else if (!active && timer->isActive())
        timer->stop();
}

// Digits in their colour, or in the panel's own background so they vanish.
void paintDigits(QLabel *panel, const QColor &normal, bool hidden)
{
    setDigitColour(panel, hidden ? panel->palette().color(QPalette::Window) : normal);
}

} // namespace

TagChartWindow::TagChartWindow(TagChart &model, const QWidget *mainWindow, const AlarmSettings &alarm)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_model(model),
      m_alarm(alarm)
{
    setObjectName(QStringLiteral("frmChart"));
    // An alarm brings it forward while the operator works elsewhere: the
    // keyboard stays where it is.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(m_model.caption());

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsLog = new QWidget(pcMain);
    tsLog->setObjectName(QStringLiteral("tsLog"));
    grdUID = new QTableView(tsLog);
    grdUID->setObjectName(QStringLiteral("grdUID"));
    // The table model reads m_model by reference, and grdUID shows rows only after
    // m_table->refresh().
    m_table = new ReadingTableModel(m_model, this);
    grdUID->setModel(m_table);
    grdUID->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUID->verticalHeader()->hide();
    grdUID->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdUID->verticalHeader()->setDefaultSectionSize(grdUID->fontMetrics().height() + 6);
    new ColumnFit(grdUID, {40, 140});
    auto *logLayout = new QVBoxLayout(tsLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(grdUID);

    pcMain->addTab(tsLog, QStringLiteral("Data"));
    pcMain->addTab(buildPage(Quantity::Temperature), QStringLiteral("Temperature"));
    pcMain->addTab(buildPage(Quantity::Humidity), QStringLiteral("Humidity"));
    pcMain->setCurrentWidget(tsLog);
    // The tab index is stored as the model's active page, so showActivePage keeps to it. A tab
    // visited for the first time gets its chart here.
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        m_model.setActivePage(TagChartPage(index));
        buildChartOfShownPage();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);

    tmrShow = new QTimer(this);
    tmrShow->setObjectName(QStringLiteral("tmrShow"));
    tmrShow->setInterval(1000);
    connect(tmrShow, &QTimer::timeout, this, &TagChartWindow::tmrShowTimer);
    trmShowLog = new QTimer(this);
    trmShowLog->setObjectName(QStringLiteral("trmShowLog"));
    trmShowLog->setInterval(1000);
    connect(trmShowLog, &QTimer::timeout, this, &TagChartWindow::trmShowLogTimer);
    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshInterval);
    connect(m_refresh, &QTimer::timeout, this, &TagChartWindow::refresh);

    const QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : kWidth;
    // Without a main window, the window takes a height of 580 and sits at the top of the primary
    // screen.
    resize(kWidth, mainWindow ? mainWindow->height() : 580);
    move(screenWidth - kWidth - 10, mainWindow ? mainWindow->frameGeometry().top() : 0);
    // If the model's page is not Data, the change of tab fires currentChanged, which also builds
    // that page's chart.
    showActivePage();
    syncTimers();
}

TagChartWindow::~TagChartWindow() = default;

QWidget *TagChartWindow::buildPage(Quantity quantity)
{
    const bool temperature = quantity == Quantity::Temperature;
    const QString letter = temperature ? QStringLiteral("T") : QStringLiteral("H");
    // Fills this quantity's Page. Its view stays null until buildChartOfShownPage.
    Page &p = page(quantity);
    p.sheet = new QWidget(pcMain);
    p.sheet->setObjectName(temperature ? QStringLiteral("tsTemperature") : QStringLiteral("tsHumidity"));

    p.message = new QLabel(p.sheet);
    p.message->setObjectName(temperature ? QStringLiteral("lblmsg01") : QStringLiteral("lblmsg02"));
    QFont bold = p.message->font();
    bold.setBold(true);
    p.message->setFont(bold);
    // A long message gives way to the value panels and buttons.
    p.message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    p.minPanel = makeValuePanel(QStringLiteral("pnlMin") + letter, kLowLimitColour, kPanelLook, p.sheet);
    p.maxPanel = makeValuePanel(QStringLiteral("pnlMax") + letter, kHighLimitColour, kPanelLook, p.sheet);
    auto *confirmLow = new QPushButton(QStringLiteral("confirm"), p.sheet);
    confirmLow->setObjectName(QStringLiteral("btnConfirm") + letter + QLatin1Char('1'));
    auto *confirmHigh = new QPushButton(QStringLiteral("confirm"), p.sheet);
    confirmHigh->setObjectName(QStringLiteral("btnConfirm") + letter + QLatin1Char('2'));
    connect(confirmLow, &QPushButton::clicked, this,
            temperature ? &TagChartWindow::btnConfirmT1Click : &TagChartWindow::btnConfirmH1Click);
    connect(confirmHigh, &QPushButton::clicked, this,
            temperature ? &TagChartWindow::btnConfirmT2Click : &TagChartWindow::btnConfirmH2Click);

    for (QPushButton *button : {confirmLow, confirmHigh})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    auto *bar = new QHBoxLayout();
    bar->setSpacing(4);
    bar->addWidget(p.message, 1);
    bar->addWidget(new QLabel(QStringLiteral("Min :"), p.sheet));
    bar->addWidget(p.minPanel);
    bar->addWidget(confirmLow);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Max :"), p.sheet));
    bar->addWidget(p.maxPanel);
    bar->addWidget(confirmHigh);

    p.layout = new QVBoxLayout(p.sheet);
    p.layout->setContentsMargins(4, 4, 4, 4);
    p.layout->addLayout(bar);
    // renderAlarms skips a page whose message is still null, so it runs here while the other page
    // is not yet built.
    renderAlarms();
    return p.sheet;
}

// A chart with its axes, labels and legend takes hundreds of kilobytes, and a
// window that an alarm brings up shows one page: each page's chart is built
// the first time the page is shown, from the model.
void TagChartWindow::buildChartOfShownPage()
{
    const int index = pcMain->currentIndex();
    if (index == int(TagChartPage::Data))
        return;
    const Quantity quantity = index == int(TagChartPage::Temperature) ? Quantity::Temperature : Quantity::Humidity;
    Page &p = page(quantity);
    // A page's chart is built once. A page that already has a view returns here.
    if (p.view)
        return;
    ChartParts parts = makeChartParts(p.sheet);
    p.view = parts.view;
    const QString number = quantity == Quantity::Temperature ? QStringLiteral("1") : QStringLiteral("2");
    p.view->setObjectName(QStringLiteral("Chart") + number);
    parts.limitLow->setObjectName(QStringLiteral("SeriesMin") + number);
    parts.limitHigh->setObjectName(QStringLiteral("SeriesMax") + number);
    p.binder =
        std::make_unique<ChartBinder>(m_model.side(quantity).chart, parts, kValueColour, ChartBinder::Start::FromModel);
    // The view takes stretch 1 below the button bar, and the sync straight after fills it before
    // its first paint.
    p.layout->addWidget(p.view, 1);
    p.binder->sync();
}

void TagChartWindow::modelChanged() { syncTimers(); }

void TagChartWindow::refresh()
{
    // A hidden window stops its own refresh timer. syncTimers in showEvent starts it again.
    if (!isVisible()) {
        m_refresh->stop();
        return;
    }
    m_table->refresh();
    for (Quantity quantity : kQuantities) {
        const TagChartSide &side = m_model.side(quantity);
        Page &p = page(quantity);
        p.minPanel->setText(side.minText());
        p.maxPanel->setText(side.maxText());
        p.message->setText(side.message);
        if (p.binder)
            p.binder->sync();
    }
    // Colours are redone after the texts on every refresh, so blinking and alarm state show up
    // even when no timer tick changed them.
    renderAlarms();
}

void TagChartWindow::renderAlarms()
{
    for (Quantity quantity : kQuantities) {
        const TagChartSide &side = m_model.side(quantity);
        Page &p = page(quantity);
        // Skips a page whose widgets are not built yet. This happens when buildPage calls here for
        // the first page.
        if (!p.message)
            continue;
        paintDigits(p.minPanel, kLowLimitColour, side.low.valueHidden);
        paintDigits(p.maxPanel, kHighLimitColour, side.high.valueHidden);
        QPalette palette = p.message->palette();
        // The message turns red while the model flags it, and is blue otherwise.
        palette.setColor(QPalette::WindowText, side.messageRed ? Qt::red : Qt::blue);
        p.message->setPalette(palette);
    }
}

void TagChartWindow::showActivePage()
{
    // The tab is set only on a change, so currentChanged does not fire when nothing changes.
    if (pcMain->currentIndex() != int(m_model.activePage()))
        pcMain->setCurrentIndex(int(m_model.activePage()));
}

void TagChartWindow::followTable()
{
    // The table follows only while Data is the active page, and then jumps to its last row.
    if (m_model.activePage() != TagChartPage::Data)
        return;
    m_table->refresh();
    grdUID->scrollToBottom();
}

void TagChartWindow::syncTimers()
{
    // Each start of the blinking is a new alarm, to be brought forward.
    if (m_model.blinkTimerOn() && !tmrShow->isActive())
        m_broughtForward = false;
    setActive(tmrShow, m_model.blinkTimerOn());
    setActive(trmShowLog, m_model.followTimerOn());
    // m_refresh runs only while the window is visible.
    setActive(m_refresh, isVisible());
}

void TagChartWindow::tmrShowTimer()
{
    const bool blinked = m_model.blinkTick();
    showActivePage();
    renderAlarms();
    // The window comes forward on the first blink of each alarm, or on every blink when
    // frontOnEveryBlink is set. If comeForward fails because a modal dialog is up,
    // m_broughtForward stays false, so the next blink tries again.
    if (!blinked || (m_broughtForward && !m_alarm.frontOnEveryBlink))
        return;
    if (comeForward())
        m_broughtForward = true;
    // The table follows only on blinks that tried to come forward.
    followTable();
}

bool TagChartWindow::comeForward()
{
    // It would hide the question or dialog the operator has to answer.
    if (QApplication::activeModalWidget())
        return false;
    show();
    // Raised under the pointer, it would catch a click meant for the window
    // below; it comes forward at a later blink instead.
    if (!frameGeometry().contains(QCursor::pos()))
        raise();
    return true;
}

void TagChartWindow::trmShowLogTimer() { followTable(); }

void TagChartWindow::confirm(Quantity quantity, LimitSide side)
{
    const TagAlarmJudge &judge = m_model.judge();
    // A click on a side with no alarm does nothing.
    if (!judge.alarmed(quantity, side))
        return;
    const std::optional<QString> comment =
        acknowledgementComment(m_alarm.askForComment,
                               acknowledgedAlarmText(quantity, side, judge.lastLimit(quantity, side),
                                                     {{m_model.name(), judge.latest(quantity)}}),
                               this);
    // With no comment returned, nothing is confirmed and the alarm stays.
    if (!comment)
        return;
    m_model.confirm(quantity, side, *comment);
    renderAlarms();
}

void TagChartWindow::btnConfirmT1Click() { confirm(Quantity::Temperature, LimitSide::Low); }
void TagChartWindow::btnConfirmT2Click() { confirm(Quantity::Temperature, LimitSide::High); }
void TagChartWindow::btnConfirmH1Click() { confirm(Quantity::Humidity, LimitSide::Low); }
void TagChartWindow::btnConfirmH2Click() { confirm(Quantity::Humidity, LimitSide::High); }

void TagChartWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // keepOnScreen runs on every show, so a window placed earlier still fits a smaller screen.
    keepOnScreen(this);
    // The model is told first so the timers reflect its shown state. refresh() then fills the
    // window at once rather than after kRefreshInterval.
    m_model.shown();
    syncTimers();
    refresh();
}

void TagChartWindow::closeEvent(QCloseEvent *event)
{
    // The window is still visible here, so syncTimers keeps m_refresh running. Its next tick sees
    // the window hidden and stops it.
    m_model.closed();
    QWidget::closeEvent(event);
    syncTimers();
}

} // namespace plova
