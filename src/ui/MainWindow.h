#pragma once

#include "export/CsvCommands.h"
#include "export/TagReportCommand.h"
#include "ui/TagMonitor.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QChart;
class QChartView;
class QCheckBox;
class QDateTimeAxis;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QValueAxis;
class QWidget;

namespace plova {

class CentralStatus;

struct AppContext;
class BusyLamp;

// Columns of the main window's tag grid.
enum GridColumn {
    ColNo = 0,
    ColName,
    ColUid,
    ColDate,
    ColTime,
    ColTemperature,
    ColHumidity,
    ColSelected,
    GridColumnCount
};

// The four limits of the monitor settings, each with a value panel, a scroll
// bar, an acknowledge button and an alarm.
enum class Limit { TemperatureLow = 0, TemperatureHigh, HumidityLow, HumidityHigh };

// One of the main window's two live charts with its limit lines and axes.
struct LiveChart
{
    QChartView *view = nullptr;
    QChart *chart = nullptr;
    QLineSeries *seriesMin = nullptr;
    QLineSeries *seriesMax = nullptr;
    QDateTimeAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    QListWidget *legend = nullptr;
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Plova Temperature [2008-05-22]";
    static constexpr const char *kSelectedMark = "      v";

    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    void setMonitor(std::unique_ptr<TagMonitor> monitor);
    AppContext &context() { return m_context; }

    // --- What the monitoring loop works with ---------------------------
    QTableWidget *grid() const { return grdUID; }
    int tagRowCount() const;
    // The row's "Selected" column holds a mark.
    bool isRowSelected(int row) const;
    // First row whose UID equals uid exactly; -1 when none.
    int findUidRow(const QString &uid) const;
    // Appends an empty row numbered in column "NO"; returns its index.
    int appendGridRow();
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);

    QScrollBar *limitBar(Limit limit) const;
    // btnRead reads "Stop Read" while a loop runs, "Read TAG" otherwise.
    void setReadCaption(bool running);
    // btnReader, btnTag, btnClear and btnExit (and the command panel).
    void setCommandsEnabled(bool enabled);
    void setLimitBarsEnabled(bool enabled);

    // Raises the limit's alarm unless it is acknowledged: the flag is set and
    // the acknowledge button covers the limit's scroll bar. False when the
    // limit was acknowledged.
    bool raiseAlarm(Limit limit);
    bool isAlarmed(Limit limit) const;
    bool isAcknowledged(Limit limit) const;
    // Clears every alarm flag (the acknowledged flags stay).
    void clearAlarms();
    // Loop start: clears both flags of every limit and hides the buttons.
    void resetAlarms();

    const LiveChart &temperatureChart() const { return m_charts[0]; }
    const LiveChart &humidityChart() const { return m_charts[1]; }
    void showDataPage();
    // The text of the status bar's panel.
    QString statusText() const;
    // The monitor's word that its run has ended entirely.
    void loopEnded();

public slots:
    // --- Handlers ---------------------------------------------------------
    void formShow();
    void tmrShowTimer();
    void btnReadClick();
    void btnDataBaseClick();
    void btnReaderClick();
    void btnTagClick();
    void btnClearClick();
    void btnExitClick();
    // The menu's Exit, which stays reachable while reading: asks before it
    // ends a run.
    void mnuExitClick();
    // The "Alarm" menu: its settings dialog, and the viewer's "Alarms" page
    // for today.
    void openAlarmSettings();
    void openAlarmLog();
    // "Central Database": where this station forwards its readings.
    void openCentralSettings();
    void grdUIDClick();
    void grdUIDDblClick();
    void sbRecordChange();
    void sbMinTChange();
    void sbMaxTChange();
    void sbMinHChange();
    void sbMaxHChange();
    void btnConfirmT1Click();
    void btnConfirmT2Click();
    void btnConfirmH1Click();
    void btnConfirmH2Click();
    void tmrBusyTimer();
    void pnlFun1Resize();

    // Hidden commands: CSV export and import, the tag report, chart printing.
    void btnSaveClick();
    void btnLoadClick();
    void btnFileClick();
    void btnReportClick();
    void btnPrintClick();

    // --- Operations -------------------------------------------------------
    void reload();
    void showBusyLamp(bool on);
    void showTagChartWindow();
    // Brings up the tag's chart window for an alarm, clear of the command
    // column and of the chart windows already up, without taking the focus.
    void showAlarmedTagChartWindow(const QString &uid);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LimitControls
    {
        QLabel *panel = nullptr;
        QScrollBar *bar = nullptr;
        QPushButton *confirm = nullptr;
        QColor normalColour;
        bool alarm = false;
        bool acknowledged = false;
    };

    void buildTopBar(QWidget *parent);
    QWidget *buildLimitPage(const QString &pageName, const QString &what, int chartIndex, Limit low, Limit high);
    QWidget *buildCommandColumn(QWidget *parent);
    void buildMenu();
    void buildAlarmMenu(QMenuBar *bar);
    void addSubZeroOption(QMenu *menu);
    // The "Sub-zero temperatures" option: kept in the settings file, and the
    // temperature limit bars reach down to -60 while it is on.
    void setSubZero(bool on);
    void applyTemperatureLimitRange();
    void buildStatusBar();
    void resetGrid();
    LimitControls &limitControls(Limit limit) { return m_limits[static_cast<int>(limit)]; }
    const LimitControls &limitControls(Limit limit) const { return m_limits[static_cast<int>(limit)]; }
    void limitChanged(Limit limit);
    void acknowledge(Limit limit);
    void setPanelColour(Limit limit, const QColor &colour);
    void releaseOnClose();
    void bindExportCommands();

    AppContext &m_context;
    std::unique_ptr<TagMonitor> m_monitor;
    QPointer<QWidget> m_dataBase;
    bool m_shown = false;
    bool m_closeRequested = false;
    bool m_released = false;

    QWidget *pnlFun1 = nullptr;
    QLabel *lblRecord = nullptr;
    QLabel *pnlRecord = nullptr;
    QScrollBar *sbRecord = nullptr;
    QLineEdit *edFile = nullptr;
    QPushButton *btnFile = nullptr;
    QPushButton *btnTagLog = nullptr;

    QWidget *pnlMain = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tsLog = nullptr;
    QTableWidget *grdUID = nullptr;
    std::array<LimitControls, 4> m_limits;
    std::array<LiveChart, 2> m_charts;
    QCheckBox *cbx3DT = nullptr;
    QCheckBox *cbx3DH = nullptr;

    QWidget *pnlFun = nullptr;
    QPushButton *btnRead = nullptr;
    QPushButton *btnDataBase = nullptr;
    QPushButton *btnReader = nullptr;
    QPushButton *btnTag = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnLoad = nullptr;
    QPushButton *btnChart = nullptr;
    QLineEdit *Edit1 = nullptr;
    QSpinBox *UpMin = nullptr;
    QLineEdit *Edit2 = nullptr;
    QSpinBox *UpMax = nullptr;

    QAction *mnuSubZero = nullptr;
    QStatusBar *sbMain = nullptr;
    QLabel *m_statusPanel = nullptr;
    BusyLamp *ShapeImage = nullptr;
    std::unique_ptr<CentralStatus> m_central;

    QTimer *tmrShow = nullptr;
    QTimer *tmrBusy = nullptr;

    std::unique_ptr<CsvCommands> m_csv;
    TagReportCommand m_report;
    // The report title: nothing sets it, so it stays empty.
    QString m_reportTitle;
};

} // namespace plova
