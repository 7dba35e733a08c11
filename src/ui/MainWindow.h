#pragma once

#include "export/CsvCommands.h"
#include "export/TagReportCommand.h"
#include "mail/MailOutbox.h"
#include "monitor/TagListModel.h"
#include "ui/ChartBinder.h"
#include "ui/LimitBars.h"
#include "ui/TagMonitor.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class QDateTime;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace plova {

struct AppContext;
class MainStatusBar;
class RecordBar;
class SubZeroOption;
class TagGrid;

// The main window: the tag list, the live charts with their limits, the
// commands beside them. The monitoring loop tells it what to show through
// what it means (a run's state, an alarm, a note) and fills its tag list.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Plova Temperature [2008-05-22]";

    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    void setMonitor(std::unique_ptr<TagMonitor> monitor);
    // The mail thread that "Mail" hands its settings to; it outlives the
    // window.
    void setMailOutbox(MailOutbox *outbox) { m_mail = outbox; }
    AppContext &context() { return m_context; }
    // The registered tags with their marks and last readings, as the grid
    // shows them.
    TagListModel &tags() { return m_tags; }
    const TagListModel &tags() const { return m_tags; }

    // --- What a run shows ---------------------------------------------------
    // btnRead reads "Stop Read" while a loop runs, "Read TAG" otherwise.
    void setReadCaption(bool running);
    void showBusyLamp(bool on);
    // btnReader, btnTag, btnClear and btnExit (and the command panel).
    void setCommandsEnabled(bool enabled);
    // The limit bars and the sub-zero option: which readings count cannot
    // change in the middle of a loop.
    void setLimitBarsEnabled(bool enabled);
    // A low limit at or above its high one pushes the high one 10 up.
    void spreadLimitBars();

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

    // What draws the model in the quantity's live chart.
    std::unique_ptr<ChartBinder> liveChartBinder(Quantity quantity, const ChartModel &model);

    // What the status bar says about readings the data log could not take;
    // empty when there is nothing to say.
    void showDataLogState(const QString &text);
    // A lasting note in the status bar; empty to remove it.
    void showStatusNote(const QString &text);
    void showReaderLost(bool lost, const QDateTime &lastAnswer);
    bool showsReaderLost() const;
    // Centres the window on the screen unless it is maximised or minimised.
    void centreOnScreen();

    void showDataPage();
    // The reader in use, as the status bar's panel says it.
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
    // Clear[All] and the menu's Clear: one command, audited by its name.
    void btnClearClick();
    void mnuClearClick();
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
    // "Mail" in the "Alarm" menu: alarm e-mail, its settings handed to the
    // mail thread when OK keeps them.
    void openMailSettings();
    // "Tag Limits" for the grid's current row, from the "Alarm" menu, and
    // for the row under the pointer, from the grid's context menu.
    void openTagLimits();
    void grdUIDContextMenu(const QPoint &position);
    void grdUIDClick();
    void grdUIDDblClick();
    void tmrBusyTimer();

    // --- Operations -------------------------------------------------------
    void reload();
    void showTagChartWindow();
    // Brings up the tag's chart window for an alarm, clear of the command
    // column and of the chart windows already up, without taking the focus.
    void showAlarmedTagChartWindow(const QString &uid);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildCommandColumn(QWidget *parent);
    void buildMenu();
    void buildAlarmMenu(QMenuBar *bar);
    void limitsMoved(Quantity quantity);
    // The bar's alarm as the acknowledgement question shows it.
    QString barAlarmText(Quantity quantity, LimitSide side) const;
    void editTagLimitsOfRow(int row);
    void clearCommand(const QString &auditWhat);
    void releaseOnClose();

    AppContext &m_context;
    TagListModel m_tags;
    std::unique_ptr<TagMonitor> m_monitor;
    MailOutbox *m_mail = nullptr;
    QPointer<QWidget> m_dataBase;
    bool m_shown = false;
    bool m_closeRequested = false;
    bool m_released = false;

    LimitBars m_limits;
    RecordBar *m_recordBar = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_dataPage = nullptr;
    TagGrid *m_grid = nullptr;
    std::array<ChartParts, 2> m_charts;

    QWidget *m_commandColumn = nullptr;
    QPushButton *m_readButton = nullptr;
    QPushButton *m_readerButton = nullptr;
    QPushButton *m_tagButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_exitButton = nullptr;

    SubZeroOption *m_subZero = nullptr;
    MainStatusBar *m_statusBar = nullptr;

    QTimer *m_showTimer = nullptr;
    QTimer *m_busyTimer = nullptr;
};

} // namespace plova
