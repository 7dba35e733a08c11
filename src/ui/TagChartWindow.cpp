#include "TagChartWindow.h"

#include "ChartText.h"
#include "Decimate.h"
#include "ValuePanel.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTimeAxis>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace plova {

namespace {

const QColor kLowColour = Qt::blue;
const QColor kHighColour = Qt::red;
const QColor kValueColour = QColor(0, 160, 0);
constexpr int kDefaultPixelColumns = 600;

QLineSeries *makeLimitLine(QChart *chart, const QString &title, const QColor &colour)
{
    auto *line = new QLineSeries(chart);
    line->setName(title);
    QPen pen(colour);
    pen.setWidth(1);
    line->setPen(pen);
    return line;
}

void setActive(QTimer *timer, bool active)
{
    if (active && !timer->isActive())
        timer->start();
    else if (!active && timer->isActive())
        timer->stop();
}

constexpr ValuePanelLook kPanelLook{60, 20, true};

// Ticks at whole, round steps anchored at 0, about six over the range.
void setNiceTicks(QValueAxis *axis, double span)
{
    const double raw = std::max(span / 6, 1.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= raw) {
            step = multiple * magnitude;
            break;
        }
    }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
}

// Digits in their colour, or in the panel's own background so they vanish.
void paintDigits(QLabel *panel, const QColor &normal, bool hidden)
{
    setDigitColour(panel, hidden ? panel->palette().color(QPalette::Window) : normal);
}

} // namespace

// The table of the latest readings: column "NO" numbers the rows 1 to N.
class ReadingTableModel : public QAbstractTableModel
{
public:
    ReadingTableModel(const TagChart &chart, QObject *parent)
        : QAbstractTableModel(parent), m_chart(chart)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(std::size(kHeaders));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || std::size_t(index.row()) >= m_chart.table().size())
            return QVariant();
        const ReadingRow &row = m_chart.table().row(std::size_t(index.row()));
        switch (index.column()) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return row.uid;
        case 2:
            return row.date;
        case 3:
            return row.time;
        case 4:
            return row.temperatureText;
        default:
            return row.humidityText;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(std::size(kHeaders)))
            return QString::fromLatin1(kHeaders[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Follows the chart's table: rows added or removed at the end, the rest
    // shifted in place.
    void refresh()
    {
        if (m_chart.tableRevision() == m_revision)
            return;
        m_revision = m_chart.tableRevision();
        const int rows = int(m_chart.table().size());
        if (rows > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows(QModelIndex(), rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
        if (rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    }

private:
    static constexpr const char *kHeaders[] = {"NO", "UID", "Date", "Time", "Temperature", "Humidity"};

    const TagChart &m_chart;
    int m_rows = 0;
    quint64 m_revision = ~quint64(0);
};

// --- ChartBinder ---------------------------------------------------------------

ChartParts makeChartParts(QChartView *view)
{
    ChartParts parts;
    parts.chart = new QChart();
    view->setChart(parts.chart);
    view->setRenderHint(QPainter::Antialiasing);
    parts.chart->legend()->setAlignment(Qt::AlignBottom);

    parts.axisX = new QDateTimeAxis(parts.chart);
    parts.axisX->setFormat(QStringLiteral("hh:mm:ss"));
    parts.axisY = new QValueAxis(parts.chart);
    parts.axisY->setLabelFormat(QStringLiteral("%d"));
    parts.chart->addAxis(parts.axisX, Qt::AlignBottom);
    parts.chart->addAxis(parts.axisY, Qt::AlignLeft);

    parts.limitLow = makeLimitLine(parts.chart, QStringLiteral("Min"), kLowColour);
    parts.limitHigh = makeLimitLine(parts.chart, QStringLiteral("Max"), kHighColour);
    for (QLineSeries *limit : {parts.limitLow, parts.limitHigh}) {
        parts.chart->addSeries(limit);
        limit->attachAxis(parts.axisX);
        limit->attachAxis(parts.axisY);
        for (QLegendMarker *marker : parts.chart->legend()->markers(limit))
            marker->setVisible(false);
    }
    return parts;
}

ChartBinder::ChartBinder(const ChartModel &model, ChartParts parts, QColor valueColour)
    : m_model(model), m_parts(parts), m_valueColour(valueColour), m_revision(model.revision())
{
    // The chart keeps its own title and axis until the model changes them.
    m_lines.push_back(Line{&model.limitLow(), parts.limitLow, ~quint64(0)});
    m_lines.push_back(Line{&model.limitHigh(), parts.limitHigh, ~quint64(0)});
}

void ChartBinder::attach(QLineSeries *drawn)
{
    m_parts.chart->addSeries(drawn);
    drawn->attachAxis(m_parts.axisX);
    drawn->attachAxis(m_parts.axisY);
}

void ChartBinder::rebuildValueLines()
{
    for (auto line = m_lines.begin() + 2; line != m_lines.end(); ++line) {
        m_parts.chart->removeSeries(line->drawn);
        delete line->drawn;
    }
    m_lines.resize(2);
    for (const auto &points : m_model.series()) {
        auto *drawn = new QLineSeries();
        drawn->setObjectName(points->name());
        // Added first, so that the theme gives the line its colour.
        attach(drawn);
        QPen pen = drawn->pen();
        pen.setWidth(2);
        if (m_valueColour.isValid())
            pen.setColor(m_valueColour);
        drawn->setPen(pen);
        m_lines.push_back(Line{points.get(), drawn, ~quint64(0)});
    }
}

int ChartBinder::pixelColumns() const
{
    const int width = int(m_parts.chart->plotArea().width());
    return width > 10 ? width : kDefaultPixelColumns;
}

void ChartBinder::sync()
{
    if (m_model.layoutRevision() != m_layoutRevision) {
        rebuildValueLines();
        m_layoutRevision = m_model.layoutRevision();
    }
    if (m_model.revision() != m_revision) {
        m_revision = m_model.revision();
        const QString title = chartDisplayText(m_model.title());
        if (m_parts.chart->title() != title)
            m_parts.chart->setTitle(title);
        m_parts.axisY->setRange(m_model.axisMin(), m_model.axisMax());
        setNiceTicks(m_parts.axisY, m_model.axisMax() - m_model.axisMin());
    }

    const int columns = pixelColumns();
    const bool resized = columns != m_columns;
    m_columns = columns;
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    for (Line &line : m_lines) {
        if (resized || line.points->revision() != line.revision) {
            line.revision = line.points->revision();
            line.drawn->replace(decimate(line.points->points(), columns));
            const QString name = chartDisplayText(line.points->title());
            if (line.drawn->name() != name)
                line.drawn->setName(name);
        }
        if (!line.points->isEmpty()) {
            xMin = std::min(xMin, line.points->points().front().x());
            xMax = std::max(xMax, line.points->points().back().x());
        }
    }
    if (xMin > xMax || (xMin == m_xMin && xMax == m_xMax))
        return;
    m_xMin = xMin;
    m_xMax = xMax;
    // A single moment still gets a readable second around it, and a short
    // span no more ticks than it has seconds.
    const double margin = xMin == xMax ? 500 : 0;
    m_parts.axisX->setTickCount(std::clamp(int((xMax - xMin) / 1000) + 1, 2, 5));
    m_parts.axisX->setRange(QDateTime::fromMSecsSinceEpoch(qint64(xMin - margin)),
                            QDateTime::fromMSecsSinceEpoch(qint64(xMax + margin)));
}

// --- TagChartWindow -----------------------------------------------------------------

TagChartWindow::TagChartWindow(TagChart &model, const QWidget *mainWindow)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_model(model)
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(m_model.caption());

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsLog = new QWidget(pcMain);
    tsLog->setObjectName(QStringLiteral("tsLog"));
    grdUID = new QTableView(tsLog);
    grdUID->setObjectName(QStringLiteral("grdUID"));
    m_table = new ReadingTableModel(m_model, this);
    grdUID->setModel(m_table);
    grdUID->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUID->verticalHeader()->hide();
    grdUID->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdUID->verticalHeader()->setDefaultSectionSize(grdUID->fontMetrics().height() + 6);
    grdUID->horizontalHeader()->setStretchLastSection(true);
    grdUID->setColumnWidth(0, 40);
    grdUID->setColumnWidth(1, 140);
    auto *logLayout = new QVBoxLayout(tsLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(grdUID);

    pcMain->addTab(tsLog, QStringLiteral("Data"));
    pcMain->addTab(buildPage(Quantity::Temperature), QStringLiteral("Temperature"));
    pcMain->addTab(buildPage(Quantity::Humidity), QStringLiteral("Humidity"));
    pcMain->setCurrentWidget(tsLog);
    connect(pcMain, &QTabWidget::currentChanged, this,
            [this](int index) { m_model.setActivePage(TagChartPage(index)); });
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
    resize(kWidth, mainWindow ? mainWindow->height() : 580);
    move(screenWidth - kWidth - 10, mainWindow ? mainWindow->frameGeometry().top() : 0);
    showActivePage();
    syncTimers();
}

TagChartWindow::~TagChartWindow() = default;

QWidget *TagChartWindow::buildPage(Quantity quantity)
{
    const bool temperature = quantity == Quantity::Temperature;
    const QString letter = temperature ? QStringLiteral("T") : QStringLiteral("H");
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
    p.minPanel = makeValuePanel(QStringLiteral("pnlMin") + letter, kLowColour, kPanelLook, p.sheet);
    p.maxPanel = makeValuePanel(QStringLiteral("pnlMax") + letter, kHighColour, kPanelLook, p.sheet);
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

    p.view = new QChartView(p.sheet);
    p.view->setObjectName(temperature ? QStringLiteral("Chart1") : QStringLiteral("Chart2"));
    ChartParts parts = makeChartParts(p.view);
    const QString number = temperature ? QStringLiteral("1") : QStringLiteral("2");
    parts.limitLow->setObjectName(QStringLiteral("SeriesMin") + number);
    parts.limitHigh->setObjectName(QStringLiteral("SeriesMax") + number);
    p.binder = std::make_unique<ChartBinder>(m_model.side(quantity).chart, parts, kValueColour);

    auto *layout = new QVBoxLayout(p.sheet);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(p.view, 1);
    renderAlarms();
    return p.sheet;
}

void TagChartWindow::modelChanged() { syncTimers(); }

void TagChartWindow::refresh()
{
    if (!isVisible()) {
        m_refresh->stop();
        return;
    }
    m_table->refresh();
    for (Quantity quantity : kQuantities) {
        const TagChartSide &side = m_model.side(quantity);
        Page &p = page(quantity);
        p.minPanel->setText(side.minText);
        p.maxPanel->setText(side.maxText);
        p.message->setText(side.message);
        p.binder->sync();
    }
    renderAlarms();
}

void TagChartWindow::renderAlarms()
{
    for (Quantity quantity : kQuantities) {
        const TagChartSide &side = m_model.side(quantity);
        Page &p = page(quantity);
        if (!p.message)
            continue;
        paintDigits(p.minPanel, kLowColour, side.low.valueHidden);
        paintDigits(p.maxPanel, kHighColour, side.high.valueHidden);
        QPalette palette = p.message->palette();
        palette.setColor(QPalette::WindowText, side.messageRed ? Qt::red : Qt::blue);
        p.message->setPalette(palette);
    }
}

void TagChartWindow::showActivePage()
{
    if (pcMain->currentIndex() != int(m_model.activePage()))
        pcMain->setCurrentIndex(int(m_model.activePage()));
}

void TagChartWindow::followTable()
{
    if (m_model.activePage() != TagChartPage::Data)
        return;
    m_table->refresh();
    grdUID->scrollToBottom();
}

void TagChartWindow::syncTimers()
{
    setActive(tmrShow, m_model.blinkTimerOn());
    setActive(trmShowLog, m_model.followTimerOn());
    setActive(m_refresh, isVisible());
}

void TagChartWindow::tmrShowTimer()
{
    const bool blinked = m_model.blinkTick();
    showActivePage();
    renderAlarms();
    if (!blinked)
        return;
    show();
    raise();
    activateWindow();
    followTable();
}

void TagChartWindow::trmShowLogTimer() { followTable(); }

void TagChartWindow::confirm(Quantity quantity, LimitSide side)
{
    m_model.confirm(quantity, side);
    renderAlarms();
}

void TagChartWindow::btnConfirmT1Click() { confirm(Quantity::Temperature, LimitSide::Low); }
void TagChartWindow::btnConfirmT2Click() { confirm(Quantity::Temperature, LimitSide::High); }
void TagChartWindow::btnConfirmH1Click() { confirm(Quantity::Humidity, LimitSide::Low); }
void TagChartWindow::btnConfirmH2Click() { confirm(Quantity::Humidity, LimitSide::High); }

void TagChartWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.shown();
    syncTimers();
    refresh();
}

void TagChartWindow::closeEvent(QCloseEvent *event)
{
    m_model.closed();
    QWidget::closeEvent(event);
    syncTimers();
}

// --- TagChartHandle -------------------------------------------------------------

TagChartHandle::TagChartHandle(const QString &name, const QString &uid, const QWidget *mainWindow)
    : m_model(name, uid), m_mainWindow(mainWindow)
{
}

TagChartHandle::~TagChartHandle() = default;

void TagChartHandle::prepareForLoop(const MonitorSettings &settings)
{
    m_model.prepareForLoop(settings);
    if (m_window && m_window->isVisible())
        m_window->refresh();
}

bool TagChartHandle::addReading(const TagChartReading &reading, const MonitorSettings &settings)
{
    const bool blinkStarted = m_model.addReading(reading, settings);
    if (blinkStarted)
        window();
    if (m_window)
        m_window->modelChanged();
    return blinkStarted;
}

TagChartWindow &TagChartHandle::window()
{
    if (!m_window)
        m_window = std::make_unique<TagChartWindow>(m_model, m_mainWindow);
    return *m_window;
}

} // namespace plova
