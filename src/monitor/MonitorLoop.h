#pragma once

#include "AlarmDispatcher.h"
#include "AlarmTracker.h"
#include "AppContext.h"
#include "DataLog.h"
#include "LinkPorts.h"
#include "LinkWatch.h"
#include "LiveCharts.h"
#include "MonitorView.h"
#include "Pump.h"
#include "ReaderLink.h"
#include "SilenceWatch.h"
#include "TagSlots.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

namespace plova {

struct TagReport;

// The monitoring loop behind "Read TAG": polls the reader without pause and
// feeds every reading of a selected tag to the grid, the data log, the live
// charts and the tag's chart window. It runs inside the button's handler and
// lets events run while it waits; a second click, arriving in such a wait,
// asks it to stop.
class MonitorLoop
{
public:
    static constexpr const char *kSetupReaderFirst = "Setup Reader First !!";
    static constexpr const char *kAddTagFirst = "Add Tag First !";
    static constexpr const char *kSelectTagFirst = "Select Tag First !";
    static constexpr int kToneHz = 1000;
    static constexpr int kToneMs = 300;
    static constexpr int kReadingToneMs = 5;
    static constexpr int kNoLinkToneHz = 300;
    // A reader silent this long while polled counts as lost.
    static constexpr int kSilenceBeforeLost = 5000;

    using Clock = std::function<QDateTime()>;

    MonitorLoop(AppContext &context, MonitorView &view, Pump &pump, LinkPorts ports = qtLinkPorts(),
                Clock clock = &QDateTime::currentDateTime);
    ~MonitorLoop();
    MonitorLoop(const MonitorLoop &) = delete;
    MonitorLoop &operator=(const MonitorLoop &) = delete;

    // Starts a run, which returns only when it has ended; while one runs,
    // asks it to stop.
    void startOrStop();
    bool isRunning() const { return m_running; }
    // What a pass does with a checked reply: a report of a selected tag with
    // a reading goes to the grid, the data log, the charts and its window.
    void handleReply(const QByteArray &text, int length);

    // The chart window the last start made for the UID, or nullptr.
    TagChartView *chartWindow(const QString &uid) const { return m_tags.window(uid); }
    // Alarm events (journal, desktop, command) on or off from the next start;
    // on unless switched off.
    void setAlarmEvents(bool on) { m_alarmEventsOn = on; }

    // A confirm button of the main window: the journal records it.
    void acknowledgeLimit(Quantity quantity, LimitSide side) { m_alarmTracker.limitAcknowledged(quantity, side); }

    // Clear: the reading tables, lines and extremes go; the chart windows
    // stay but nothing leads to them.
    void releaseTracks();
    // Closing: everything goes, the chart windows included.
    void releaseAll();

    LiveCharts &charts() { return m_charts; }
    const TagSlots &tags() const { return m_tags; }

private:
    void start();
    bool openLog();
    void showLogState();
    void requestStop();
    void cleanUp();
    void resetTags();
    void selectTags();
    bool refused();
    void poll();
    void accept(const TagReport &report);
    // After each exchange: whether the reader answers (for the view, after
    // kSilenceBeforeLost, and for the link-loss alarm, after its set time)
    // and the tags gone silent.
    void watch(bool exchanged);
    void endWatches();
    void publishAlarm(AlarmKind kind, const QString &uid, const QString &name, int limit);
    void playTone(int frequencyHz, int durationMs);

    AppContext &m_context;
    MonitorView &m_view;
    Pump &m_pump;
    Clock m_clock;
    ReaderLink m_link;
    // Made at each start for the data log file of the moment.
    std::unique_ptr<DataLog> m_log;
    // Before the tags: their chart windows report to the tracker.
    AlarmDispatcher m_alarmDispatcher;
    AlarmTracker m_alarmTracker;
    TagSlots m_tags;
    SilenceWatch m_silence;
    // Its waits, in this order: the view's, the link-loss alarm's.
    enum LinkWait { kReaderLostWait, kLinkLossWait };
    LinkWatch m_linkWatch;
    LiveCharts m_charts;
    bool m_alarmEventsOn = true;
    bool m_running = false;
    bool m_polling = false;
    QString m_logState;
};

// The message of a loop that does not start because its data log cannot be
// written.
QString dataLogUnwritableText(const QString &path, const QString &reason);
// The status bar's word on readings waiting for the data log or given up.
QString dataLogStateText(const LogBacklog &backlog);

} // namespace plova
