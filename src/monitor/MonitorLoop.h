#pragma once

#include "alarm/AlarmDispatcher.h"
#include "datalog/AuditTrail.h"
#include "datalog/DataLog.h"
#include "link/LinkPorts.h"
#include "link/Pump.h"
#include "monitor/AlarmTracker.h"
#include "monitor/LinkWatch.h"
#include "monitor/LiveCharts.h"
#include "monitor/LoopHost.h"
#include "monitor/MonitorView.h"
#include "monitor/SilenceWatch.h"
#include "monitor/TagSlots.h"
#include "protocol/TagReport.h"
#include "settings/AppContext.h"

#include <QDateTime>
#include <QHash>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace plova {

// The monitoring loop behind "Read TAG": polls the reader without pause and
// feeds every reading of a selected tag to the data log, the grid, the live
// charts and the tag's chart window. Its reading side (the link and the data
// log's appends) runs where its host puts it: on a thread of its own for the
// windows, so that nothing they open or draw can pause it, or in the
// caller's waits. Everything else runs on the owner's side, in the order the
// reading side found it; a second click asks the run to stop.
class MonitorLoop
{
public:
    static constexpr const char *kSetupReaderFirst = "Setup Reader First !!";
    static constexpr const char *kAddTagFirst = "Add Tag First !";
    static constexpr const char *kSelectTagFirst = "Select Tag First !";
    // UTF-8.
    static constexpr const char *kTemperatureLeftOut =
        "Readings at or below 0 °C are not charted: turn on Reader → Sub-zero temperatures";
    static constexpr int kToneHz = 1000;
    static constexpr int kToneMs = 300;
    static constexpr int kReadingToneMs = 5;
    static constexpr int kNoLinkToneHz = 300;
    // A reader silent this long while polled counts as lost.
    static constexpr int kSilenceBeforeLost = 5000;

    using Clock = std::function<QDateTime()>;

    // The reading side runs in pump's waits unless a host is given.
    MonitorLoop(AppContext &context, MonitorView &view, Pump &pump, LinkPorts ports = qtLinkPorts(),
                Clock clock = &QDateTime::currentDateTime, LoopHost *host = nullptr);
    ~MonitorLoop();
    MonitorLoop(const MonitorLoop &) = delete;
    MonitorLoop &operator=(const MonitorLoop &) = delete;

    // Starts a run; while one runs, asks it to stop. In place, a start
    // returns when its run has ended.
    void startOrStop();
    bool isRunning() const { return m_life.isRunning(); }
    // From a start until the run has ended entirely, its stop included.
    bool isActive() const { return m_life.isActive(); }
    // Called on the owner's side when a run has ended entirely.
    void setOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }
    // What a pass does with a checked reply, on the owner's side: a report
    // of a selected tag with a reading goes to the data log, the grid, the
    // charts and its window.
    void handleReply(const QByteArray &text);

    // The chart window the last start made for the UID, or nullptr.
    TagChartView *chartWindow(const QString &uid) const { return m_tags.window(uid); }
    // Alarm events (journal, desktop, command) on or off from the next start;
    // on unless switched off.
    void setAlarmEvents(bool on) { m_alarmEventsOn = on; }
    // Alarm events also go to sink, once journalled (e-mail).
    void relayAlarms(AlarmSink *sink) { m_alarmDispatcher.setRelay(sink); }

    // A confirm button of the main window: the journal records it.
    void acknowledgeLimit(Quantity quantity, LimitSide side, const QString &comment)
    {
        m_alarmTracker.limitAcknowledged(quantity, side, comment);
    }
    const QList<AlarmTracker::Raiser> &barRaisers(Quantity quantity, LimitSide side) const
    {
        return m_alarmTracker.raisers(quantity, side);
    }
    // The operator changed a tag's own limits (none: the main window's):
    // a run that reads the tag judges it by them from its next reading.
    void useTagLimits(const QString &uid, const std::optional<TagLimits> &own);

    // Clear: the reading tables, lines and extremes go; the chart windows
    // stay but nothing leads to them.
    void releaseTracks();
    // Closing: everything goes, the chart windows included.
    void releaseAll();

    LiveCharts &charts() { return m_charts; }
    const TagSlots &tags() const { return m_tags; }

private:
    // What the reading side of a run works from, copied at its start.
    struct RunPlan
    {
        ActiveReader reader;
        QString dataLogFile;
        QHash<QString, int> slotOf; // upper-case UID -> slot
        QStringList names;          // by slot
    };
    // A reading the reading side logged, for the owner's side.
    struct Reading
    {
        TagReport report;
        Moment moment;
        int slot = 0;
    };

    void start();
    void requestStop();
    void cleanUp();
    void resetTags();
    void selectTags(const QHash<QString, TagLimits> &ownLimits);
    void journalLimitsInForce();
    void auditLimitsAtStart();
    void showBeyond(TagSlot &tag, const TagReport &report);
    void noteBarsCrossed(const TagSlot &tag, const TagReport &report);
    bool refused();
    RunPlan planRun() const;

    // The reading side, where the host runs it.
    void read(Pump &pump);
    bool openLog(DataLog &log);
    std::optional<Reading> logReading(const QByteArray &text, const QDateTime &dateTime);
    void postLogState(const DataLog &log);

    // The owner's side.
    void running();
    void polling(qint64 now);
    void exchanged(bool answered, qint64 now, const QDateTime &answeredAt);
    void accept(const Reading &reading, qint64 now);
    void readingEnded();
    void finish();
    // After each exchange: whether the reader answers (for the view, after
    // kSilenceBeforeLost, and for the link-loss alarm, after its set time)
    // and the tags gone silent.
    void watch(bool exchanged, qint64 now);
    void endWatches(qint64 now);
    void publishAlarm(AlarmKind kind, const QString &uid, const QString &name, int limit);
    // The status bar's lasting note; a note is withdrawn only while it shows.
    void showNote(const QString &text);
    void withdrawNote(const QString &text);
    void playTone(int frequencyHz, int durationMs);

    AppContext &m_context;
    MonitorView &m_view;
    Pump &m_pump;
    Clock m_clock;
    LinkPorts m_ports;
    InPlaceHost m_inPlace;
    LoopHost &m_host;
    // Before the tags: their chart windows report to the tracker.
    AlarmDispatcher m_alarmDispatcher;
    AlarmTracker m_alarmTracker;
    AuditTrail m_audit;
    TagSlots m_tags;
    SilenceWatch m_silence;
    // Its waits, in this order: the view's, the link-loss alarm's.
    enum LinkWait { kReaderLostWait, kLinkLossWait };
    LinkWatch m_linkWatch;
    QDateTime m_lastAnswer;
    LiveCharts m_charts;
    bool m_alarmEventsOn = true;
    RunLife m_life;
    // Set at a start, read by the reading side while it runs.
    RunPlan m_plan;
    // The reading side's data log while it runs.
    std::unique_ptr<DataLog> m_log;
    // The reading side's last word on the data log, and the owner's.
    QString m_postedLogState;
    QString m_note;
    bool m_toldTemperatureLeftOut = false;
    std::function<void()> m_onEnded;
};

// The message of a loop that does not start because its data log cannot be
// written.
QString dataLogUnwritableText(const QString &path, const QString &reason);
// The status bar's word on readings waiting for the data log or given up.
QString dataLogStateText(const LogBacklog &backlog);

} // namespace plova
