#pragma once

#include "monitor/TagChart.h"
#include "settings/AlarmSettings.h"

#include <QSize>
#include <QWidget>
#include <array>

class QChart;
class QChartView;
class QLabel;
class QTabWidget;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace plova {

class ChartBinder;
class ReadingTableModel;

// A tag's own chart window: the latest readings as a table, a temperature and
// a humidity page with the limits, the tag's extremes and a blinking alarm
// that brings the window to the front until the operator confirms it, never
// taking the keyboard focus. It draws a TagChart that outlives it.
class TagChartWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    // An alarm brings the window up at this size: more of them cascade on one
    // screen, and each holds fewer pixels (its window's image is the largest
    // part of what it costs).
    static constexpr QSize kAlarmedSize{480, 400};
    // Drawn content is refreshed at most this often while the window shows.
    static constexpr int kRefreshInterval = 250;

    // Hidden; placed at the right edge of the screen of mainWindow, at its
    // top and with its height (mainWindow may be null).
    // With alarm.frontOnEveryBlink off, the blinking leaves the window where
    // it is: the loop brought it forward once when its alarm was raised.
    TagChartWindow(TagChart &model, const QWidget *mainWindow, const AlarmSettings &alarm);
    ~TagChartWindow() override;

    // The model changed behind the window's back: its timers follow it.
    void modelChanged();
    // Shows the window and raises it, without the keyboard focus and never
    // under the pointer; false, doing nothing, while a modal window is open.
    bool comeForward();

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
        QVBoxLayout *layout = nullptr;
        QChartView *view = nullptr; // built when the page is first shown
        std::unique_ptr<ChartBinder> binder;
    };

    QWidget *buildPage(Quantity quantity);
    void buildChartOfShownPage();
    Page &page(Quantity quantity) { return m_pages[int(quantity)]; }
    void confirm(Quantity quantity, LimitSide side);
    void renderAlarms();
    void showActivePage();
    void followTable();
    void syncTimers();

    TagChart &m_model;
    const AlarmSettings &m_alarm;
    bool m_broughtForward = false;
    QTabWidget *pcMain = nullptr;
    QWidget *tsLog = nullptr;
    QTableView *grdUID = nullptr;
    ReadingTableModel *m_table = nullptr;
    std::array<Page, 2> m_pages;
    QTimer *tmrShow = nullptr;
    QTimer *trmShowLog = nullptr;
    QTimer *m_refresh = nullptr;
};

} // namespace plova
