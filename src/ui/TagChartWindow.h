#pragma once

#include "TagChart.h"
#include "TagChartView.h"

#include <QColor>
#include <QWidget>
#include <array>
#include <vector>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QValueAxis;

namespace plova {

class ReadingTableModel;

// The Qt Charts objects a ChartModel is drawn with.
struct ChartParts
{
    QChart *chart = nullptr;
    QLineSeries *limitLow = nullptr;
    QLineSeries *limitHigh = nullptr;
    QDateTimeAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
};

// A chart with a date-time axis at the bottom, a manually scaled value axis
// at the left, the blue low and red high limit lines (not in the legend) and
// the legend at the bottom.
ChartParts makeChartParts(QChartView *view);

// Draws a ChartModel: pushes what changed since the last sync, each line in
// one replace() of at most four points per pixel column.
class ChartBinder
{
public:
    // valueColour: the colour of every value line; invalid for the theme's.
    ChartBinder(const ChartModel &model, ChartParts parts, QColor valueColour = QColor());
    ChartBinder(const ChartBinder &) = delete;
    ChartBinder &operator=(const ChartBinder &) = delete;

    void sync();

private:
    struct Line
    {
        const PointSeries *points;
        QLineSeries *drawn;
        quint64 revision;
    };

    void rebuildValueLines();
    void attach(QLineSeries *drawn);
    int pixelColumns() const;

    const ChartModel &m_model;
    ChartParts m_parts;
    QColor m_valueColour;
    quint64 m_revision;
    std::vector<Line> m_lines; // the two limit lines first
    quint64 m_layoutRevision = ~quint64(0);
    int m_columns = 0;
    double m_xMin = 0;
    double m_xMax = 0;
};

// A tag's own chart window: the latest readings as a table, a temperature and
// a humidity page with the limits, the tag's extremes and a blinking alarm
// that brings the window to the front until the operator confirms it. It
// draws a TagChart that outlives it.
class TagChartWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    // Drawn content is refreshed at most this often while the window shows.
    static constexpr int kRefreshInterval = 250;

    // Hidden; placed at the right edge of the screen of mainWindow, at its
    // top and with its height (mainWindow may be null).
    TagChartWindow(TagChart &model, const QWidget *mainWindow);
    ~TagChartWindow() override;

    // The model changed behind the window's back: its timers follow it.
    void modelChanged();

public slots:
    void tmrShowTimer();
    void trmShowLogTimer();
    void btnConfirmT1Click();
    void btnConfirmT2Click();
    void btnConfirmH1Click();
    void btnConfirmH2Click();
    // Pushes the model to the table, panels and charts.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Page
    {
        QWidget *sheet = nullptr;
        QLabel *message = nullptr;
        QLabel *minPanel = nullptr;
        QLabel *maxPanel = nullptr;
        QChartView *view = nullptr;
        std::unique_ptr<ChartBinder> binder;
    };

    QWidget *buildPage(Quantity quantity);
    Page &page(Quantity quantity) { return m_pages[int(quantity)]; }
    void confirm(Quantity quantity, LimitSide side);
    void renderAlarms();
    void showActivePage();
    void followTable();
    void syncTimers();

    TagChart &m_model;
    QTabWidget *pcMain = nullptr;
    QWidget *tsLog = nullptr;
    QTableView *grdUID = nullptr;
    ReadingTableModel *m_table = nullptr;
    std::array<Page, 2> m_pages;
    QTimer *tmrShow = nullptr;
    QTimer *trmShowLog = nullptr;
    QTimer *m_refresh = nullptr;
};

// A tag chart window as the monitoring loop keeps it: the model from the
// start, the window itself only once it is to be seen, so a start with many
// tags builds no windows.
class TagChartHandle : public TagChartView
{
public:
    TagChartHandle(const QString &name, const QString &uid, const QWidget *mainWindow);
    ~TagChartHandle() override;

    void prepareForLoop(const MonitorSettings &settings) override;
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override;

    // The window, built on first use.
    TagChartWindow &window();
    bool hasWindow() const { return m_window != nullptr; }
    const TagChart &model() const { return m_model; }

private:
    TagChart m_model;
    const QWidget *m_mainWindow;
    std::unique_ptr<TagChartWindow> m_window;
};

} // namespace plova
