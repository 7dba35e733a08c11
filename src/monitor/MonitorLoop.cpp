/*
 * Runs a reading loop. start checks the reader and the tag selection, fixes a RunPlan and hands
 * read to the LoopHost. read opens the link and the data log, polls until a stop is requested, and
 * posts each exchange and reading as a job for the owner's side. There, running, polling,
 * exchanged, accept, endWatches and readingEnded update the view, the charts, the silence and link
 * watches and the alarm journal in posting order. RunLife decides when cleanUp and finish run, so
 * an end reported during a stop's pause waits until the pause is over.
 */
#include "monitor/MonitorLoop.h"

#include "alarm/AuditRecord.h"
#include "monitor/AppliedLimits.h"
#include "monitor/LimitRecord.h"
#include "monitor/ReaderPolling.h"
#include "monitor/ReadingRule.h"
#include "platform/Tone.h"
#include "protocol/TagReport.h"
#include "settings/TagLimitStore.h"

namespace plova {

QString dataLogUnwritableText(const QString &path, const QString &reason)
{
    return QStringLiteral("The data log %1 cannot be written (%2). Reading does not start.").arg(path, reason);
}

QString dataLogStateText(const LogBacklog &backlog)
{
    QString text;
    // A backlog with 3 readings waiting while the log is busy gives "Data log busy (another
    // program is writing to it): 3 readings waiting". When nothing is waiting or dropped, the text
    // is empty.
    if (backlog.waiting > 0) {
        text = backlog.busy ? QStringLiteral("Data log busy (another program is writing to it): %1 readings waiting")
                                  .arg(backlog.waiting)
                            : QStringLiteral("Data log cannot be written (%1): %2 readings waiting")
                                  .arg(backlog.failure)
                                  .arg(backlog.waiting);
    }
    if (backlog.dropped > 0) {
        const QString dropped = QStringLiteral("%1 readings not logged").arg(backlog.dropped);
        // With nothing waiting and 5 dropped, the text is "Data log: 5 readings not logged";
        // otherwise the dropped count follows the waiting text after a comma.
        text = text.isEmpty() ? QStringLiteral("Data log: ") + dropped : text + QStringLiteral(", ") + dropped;
    }
    return text;
}

MonitorLoop::MonitorLoop(AppContext &context, MonitorView &view, Pump &pump, LinkPorts ports, Clock clock,
                         LoopHost *host)
    : m_context(context),
      m_view(view),
      m_pump(pump),
      m_clock(std::move(clock)),
      m_ports(std::move(ports)),
      m_inPlace(pump),
      m_host(host ? *host : m_inPlace),
      m_alarmDispatcher(
          context.alarm,
          [this](const QString &text) {
              // An empty text from the dispatcher withdraws only the journal-problem note, and
              // only if that note is the one shown; any other note stays.
              if (text.isEmpty())
                  withdrawNote(QString::fromLatin1(AlarmDispatcher::kJournalProblem));
              else
                  showNote(text);
          },
          AlarmCommand::kTimeLimitMs, [&pump] { return pump.now(); }),
      m_alarmTracker(context.monitor, context.alarm, m_alarmDispatcher, [this] { return m_clock(); }),
      m_audit(context.paths.dataLogFile),
      m_charts(context.monitor, view)
{
}

MonitorLoop::~MonitorLoop()
{
    // Setting the stop flag ends read's polling loop, so the wait below returns without a stop's
    // pause, tone or clean-up.
    m_life.abandon();
    m_host.waitForSide();
}

void MonitorLoop::startOrStop()
{
    // While a stop's pause runs or the side is ending, the run is active but not running, and the
    // command is ignored.
    if (m_life.isRunning())
        requestStop();
    else if (!m_life.isActive())
        start();
}

void MonitorLoop::requestStop()
{
    // After the stop pause comes the tone and the restored controls. An end the side reports
    // during the pause runs after this, through RunLife.
    m_life.stop(m_host, ReaderPolling::kStopPause, [this] {
        playTone(kToneHz, kToneMs);
        cleanUp();
    });
}

void MonitorLoop::start()
{
    m_view.centreOnScreen();
    m_pump.runPending();
    showNote(QString());
    m_toldTemperatureLeftOut = false;
    m_alarmDispatcher.useJournal(m_context.paths.dataLogFile);
    resetTags();
    // The tags are rebuilt from the grid's selection, each with its own limits as the settings
    // file holds them.
    selectTags(TagLimitStore(IniFile(m_context.paths.settingsFile)).loadAll());
    // Refusing before begin leaves the run inactive, so the next command starts afresh.
    if (refused()) {
        cleanUp();
        return;
    }
    m_life.begin();
    // The plan is fixed before the side starts; the side reads the slots and names from it instead
    // of from m_tags.
    m_plan = planRun();
    m_host.start([this](Pump &pump) { read(pump); });
}

MonitorLoop::RunPlan MonitorLoop::planRun() const
{
    RunPlan plan{m_context.reader, m_context.paths.dataLogFile, {}, {}};
    for (int slot = 0; slot < m_tags.size(); ++slot) {
        // Upper-casing the key lets logReading find a report's uid whatever its case.
        plan.slotOf.insert(m_tags.at(slot).uid.toUpper(), slot);
        plan.names.append(m_tags.at(slot).name);
    }
    return plan;
}

// --- The reading side --------------------------------------------------------

void MonitorLoop::read(Pump &pump)
{
    ReaderPolling reader(pump, m_ports);
    // Without a link nothing was disabled yet, so this path plays the no-link tone and finishes.
    if (!reader.open(m_plan.reader)) {
        m_host.post([this] {
            m_life.sideEnded([this] {
                playTone(kNoLinkToneHz, kToneMs);
                finish();
            });
        });
        return;
    }
    m_log = std::make_unique<DataLog>(m_plan.dataLogFile);
    DataLog &log = *m_log;
    // The log's waits sleep on the pump, so a pump that serves events while it sleeps keeps
    // serving them while the log is busy.
    log.setWait([&pump](int ms) { pump.sleep(ms); });
    if (!openLog(log)) {
        // Nothing can be logged, so nothing is read: the link goes too.
        reader.close();
        m_log.reset();
        m_host.post([this] {
            m_life.sideEnded([this] {
                cleanUp();
                finish();
            });
        });
        return;
    }

    m_host.post([this] { running(); });
    // A stop request can cut the start commands short, and the loop below then does not run.
    reader.sendStartCommands(m_life.stopRequested());
    // The pump time here becomes the start for the silence and link watches.
    m_host.post([this, now = pump.now()] { polling(now); });

    while (!m_life.stopRequested()) {
        reader.pause();
        log.writeWaiting();
        postLogState(log);
        const bool answered = reader.poll();
        const qint64 now = pump.now();
        // The time is only taken when the reader answered; otherwise the invalid time is passed on
        // and exchanged ignores it.
        const QDateTime answeredAt = answered ? m_clock() : QDateTime();
        std::optional<Reading> reading;
        if (answered)
            reading = logReading(reader.reply().text(), answeredAt);
        m_host.post([this, answered, now, answeredAt, reading = std::move(reading)] {
            exchanged(answered, now, answeredAt);
            if (reading)
                accept(*reading, now);
        });
        // This second report picks up the backlog change from the append in logReading, and it
        // posts only if the text differs.
        if (reading)
            postLogState(log);
    }
    // The watches are cleared before the link ends, so the silence marks do not outlive the run.
    m_host.post([this, now = pump.now()] { endWatches(now); });

    reader.end();
    log.closeAppend();
    postLogState(log); // readings the end could not write are counted now
    m_log.reset();
    // This is the last job the side posts, so every earlier job has already run on the owner's
    // side when it runs.
    m_host.post([this] { readingEnded(); });
}

bool MonitorLoop::openLog(DataLog &log)
{
    if (!log.exists())
        log.createIfMissing();
    // Reading goes on without a journal; the operator is told.
    if (!AlarmJournal::createTableIfMissing(log.path()))
        m_host.post([this] { showNote(QString::fromLatin1(AlarmDispatcher::kJournalProblem)); });
    QString reason;
    // Posting the state at once shows a backlog left from the open right from the start.
    if (log.openAppend(&reason)) {
        postLogState(log);
        return true;
    }
    m_host.post([this, text = dataLogUnwritableText(log.path(), reason)] { m_view.showMessage(text); });
    return false;
}

void MonitorLoop::postLogState(const DataLog &log)
{
    QString text = dataLogStateText(log.backlog());
    // Only a changed text is posted, so an unchanged backlog adds no job to each exchange.
    if (text == m_postedLogState)
        return;
    m_postedLogState = text;
    m_host.post([this, text = std::move(text)] { m_view.showDataLogState(text); });
}

std::optional<MonitorLoop::Reading> MonitorLoop::logReading(const QByteArray &text, const QDateTime &dateTime)
{
    const RunPlan &plan = m_plan;
    // Only a selected tag's report is decoded.
    const std::optional<QString> uid = readingReportUid(text);
    // A report with no reading uid, or from a tag that is not selected, is dropped before it is
    // decoded.
    if (!uid)
        return std::nullopt;
    const auto slot = plan.slotOf.constFind(uid->toUpper());
    if (slot == plan.slotOf.cend())
        return std::nullopt;
    // A report whose fields are not hexadecimal is skipped like any other
    // report without a reading.
    std::optional<TagReport> report = decodeTagReport(text);
    // Only report kinds 1 to 3 carry a reading.
    if (!report || report->kind < 1 || report->kind > 3)
        return std::nullopt;
    Reading reading{std::move(*report), Moment::of(dateTime), *slot};
    const TagReport &r = reading.report;
    // Without an open log the reading is still returned and shown, but it is not logged.
    if (m_log)
        m_log->append(LogRecord{plan.names[*slot], r.uid, dateTime.date(), reading.moment.time, r.temperature,
                                r.humidity, r.kind});
    return reading;
}

// --- The owner's side --------------------------------------------------------

void MonitorLoop::running()
{
    m_view.setCommandsEnabled(false);
    m_view.showRunning(true);
    playTone(kToneHz, kToneMs);
}

void MonitorLoop::polling(qint64 now)
{
    // The bars are disabled and spread before their limits are journalled and audited, so the
    // records match what applies for the run.
    m_view.setLimitBarsEnabled(false);
    m_view.resetAlarms();
    m_view.spreadLimitBars();
    // The bars as the run keeps them, once the data log with its journal is open.
    journalLimitsInForce();
    auditLimitsAtStart();
    m_alarmTracker.startLoop();
    m_charts.startLoop();
    // Silence is watched per slot, one for each selected tag.
    m_silence.start(m_tags.size(), now);
    m_linkWatch.start(now);
    // Until the reader's first answer, it has not answered since the start.
    m_lastAnswer = m_clock();
}

void MonitorLoop::readingEnded()
{
    m_view.showRunning(false);
    // After a stop, its tone and clean-up come first.
    m_life.sideEnded([this] {
        cleanUp();
        finish();
    });
}

// Last of a run: the owner may close everything from here.
void MonitorLoop::finish()
{
    // The journal and the audit close before m_onEnded, which may close everything else.
    m_alarmDispatcher.closeJournal();
    m_audit.close(kAuditWaitMs);
    if (m_onEnded)
        m_onEnded();
}

void MonitorLoop::cleanUp()
{
    m_view.setLimitBarsEnabled(true);
    m_view.clearAlarms();
    m_view.setCommandsEnabled(true);
}

void MonitorLoop::resetTags()
{
    m_tags.clear();
    // The charts' tag lines go with the slots, so no line remains for a tag that is no longer
    // selected.
    m_charts.removeTagLines();
}

void MonitorLoop::selectTags(const QHash<QString, TagLimits> &ownLimits)
{
    for (const SelectedRow &row : m_view.selectedRows()) {
        const int slot = m_tags.add(row.uid, row.name);
        // A negative slot means the row was not added, and it gets no track, limits or window.
        if (slot < 0)
            continue;
        TagSlot &tag = m_tags.at(slot);
        m_charts.createTracks(tag);
        if (const auto own = ownLimits.constFind(row.uid.toUpper()); own != ownLimits.cend())
            tag.ownLimits = *own;
        tag.window = m_view.createTagChartWindow(row.name, row.uid);
        tag.windowListed = true;
        tag.window->useOwnLimits(tag.ownLimits);
        // A tag window reports to the alarm tracker only while alarm events are on.
        tag.window->prepareForLoop(m_context.monitor, m_alarmEventsOn ? &m_alarmTracker : nullptr);
    }
}

void MonitorLoop::journalLimitsInForce()
{
    if (!m_alarmEventsOn)
        return;
    const QDateTime now = m_clock();
    // The bars are journalled first, then each tag that has limits of its own; a tag without its
    // own limits gets no row.
    m_alarmDispatcher.publish(barsInForceEvent(now, m_context.monitor));
    for (const TagSlot &tag : m_tags)
        if (tag.ownLimits)
            m_alarmDispatcher.publish(tagLimitsInForceEvent(now, tag.uid, tag.name, *tag.ownLimits));
}

// The bars' limits, when they differ from those the last start recorded,
// whichever program started it.
void MonitorLoop::auditLimitsAtStart()
{
    const QString what = QStringLiteral("limits at start");
    // The previous value is the last audit entry for "limits at start" in the data log, or an
    // empty text if there is none. The entry is only written when the stored form of the bars
    // differs from it.
    const AuditChange change{what, QString(), lastAuditValue(m_context.paths.dataLogFile, what).value_or(QString()),
                             limitsInForce(m_context.monitor, std::nullopt).toStored()};
    if (change.changesSomething())
        m_audit.record(auditEntry(m_context, change));
}

void MonitorLoop::useTagLimits(const QString &uid, const std::optional<TagLimits> &own)
{
    const int slot = m_tags.find(uid);
    if (slot < 0)
        return;
    TagSlot &tag = m_tags.at(slot);
    tag.ownLimits = own;
    if (tag.window)
        tag.window->useOwnLimits(own);
    // A tag that loses its own limits also loses its beyond mark, as only its own limits paint it.
    if (!own && tag.shownBeyond) {
        tag.shownBeyond.reset();
        m_view.markTagBeyond(tag.uid, std::nullopt);
    }
}

// Which tags raised the main window's limit alarms, for their acknowledgement.
void MonitorLoop::noteBarsCrossed(const TagSlot &tag, const TagReport &report)
{
    for (Quantity quantity : kQuantities) {
        const double value = quantity == Quantity::Temperature ? report.temperature : report.humidity;
        if (!countsAsReading(m_context.monitor, quantity, value))
            continue;
        const Limits bars = limitsOf(m_context.monitor, quantity);
        // Each side is checked on its own and reports to the tracker, which names the tag when
        // that alarm is acknowledged.
        for (LimitSide side : kLimitSides)
            if (beyondLimit(side, value, limitOf(bars, side)))
                m_alarmTracker.barCrossed(quantity, side, tag.uid, tag.name, value);
    }
}

// A tag with limits of its own is painted in the grid while its latest
// reading is beyond them; the main window's bars have their own alarms.
void MonitorLoop::showBeyond(TagSlot &tag, const TagReport &report)
{
    std::optional<LimitSide> beyond;
    if (tag.ownLimits)
        for (Quantity quantity : kQuantities) {
            const double value = quantity == Quantity::Temperature ? report.temperature : report.humidity;
            if (!countsAsReading(m_context.monitor, quantity, value))
                continue;
            if (const std::optional<LimitSide> side =
                    sideBeyond(appliedLimits(m_context.monitor, tag.ownLimits, quantity), value)) {
                beyond = side;
                // High wins: a high side stops the search, while a low side can still be replaced
                // by a later quantity's high. A low temperature with a high humidity marks High.
                if (side == LimitSide::High)
                    break;
            }
        }
    // The view hears only of a change in the mark, not of every reading.
    if (beyond == tag.shownBeyond)
        return;
    tag.shownBeyond = beyond;
    m_view.markTagBeyond(tag.uid, beyond);
}

bool MonitorLoop::refused()
{
    // The reader is checked before the tags, so a run with neither asks for the reader first.
    if (!m_context.reader.isSet()) {
        m_view.showMessage(QString::fromLatin1(kSetupReaderFirst));
        m_view.openReaderList();
        return true;
    }
    // Without a selection, the message depends on whether the grid holds any tag at all.
    if (m_tags.size() > 0)
        return false;
    if (m_view.tagRowCount() == 0) {
        m_view.showMessage(QString::fromLatin1(kAddTagFirst));
        m_view.openTagWindow();
    } else {
        m_view.showMessage(QString::fromLatin1(kSelectTagFirst));
    }
    return true;
}

// In place, inside a run's waits, as a pass does it.
void MonitorLoop::handleReply(const QByteArray &text)
{
    // The reading is stamped with the clock and the pump time at the moment the reply is handled.
    if (const std::optional<Reading> reading = logReading(text, m_clock())) {
        if (m_log)
            postLogState(*m_log);
        accept(*reading, m_pump.now());
    }
}

void MonitorLoop::exchanged(bool answered, qint64 now, const QDateTime &answeredAt)
{
    if (answered)
        m_lastAnswer = answeredAt;
    // Events another program's lock kept out go in as soon as it has gone.
    m_alarmDispatcher.retryJournal();
    m_audit.writeWaiting();
    watch(answered, now);
}

void MonitorLoop::showNote(const QString &text)
{
    m_note = text;
    m_view.showStatusNote(text);
}

void MonitorLoop::withdrawNote(const QString &text)
{
    if (m_note == text)
        showNote(QString());
}

void MonitorLoop::accept(const Reading &reading, qint64 now)
{
    const TagReport &report = reading.report;
    if (reading.slot >= m_tags.size())
        return;
    const Moment &moment = reading.moment;
    TagSlot &tag = m_tags.at(reading.slot);
    const QString name = tag.name;
    // heard is true only for a slot that had been marked silent, which ends that tag's silence
    // alarm and mark.
    if (m_silence.heard(reading.slot, now)) {
        publishAlarm(AlarmKind::ReadingAgain, tag.uid, name, m_context.alarm.silenceSeconds);
        m_view.markTagSilent(tag.uid, false);
    }
    const double temperature = report.temperature;
    const double humidity = report.humidity;
    if (!m_toldTemperatureLeftOut && !countsAsReading(m_context.monitor, Quantity::Temperature, temperature)) {
        // The grid shows the value while the charts stay empty: say why once a run.
        m_toldTemperatureLeftOut = true;
        showNote(QString::fromUtf8(kTemperatureLeftOut));
    }

    // The count goes up before record, so needsTrim sees this reading's count. The tone and update
    // come before the grid row is written.
    m_charts.countReading(temperature, humidity);
    playTone(kToneHz, kReadingToneMs);
    m_charts.update(temperature, humidity, name, moment);
    noteBarsCrossed(tag, report);
    m_view.writeGridRow(report.uid, moment, report.temperatureText, report.humidityText);
    showBeyond(tag, report);
    m_charts.record(m_tags, report.uid, name, temperature, humidity,
                    TableReading::of(moment, temperature, humidity, !report.humidityText.isEmpty()), moment);

    TagChartView *window = m_tags.window(report.uid);
    if (!window)
        return;
    TagChartReading chartReading{
        report.uid,   temperature, humidity, report.temperatureText, report.humidityText, std::nullopt,
        std::nullopt, name,        moment};
    // A tag window gets extremes only for a value that counts as a reading and a quantity for
    // which the tag has a track.
    if (countsAsReading(m_context.monitor, Quantity::Temperature, temperature) && tag.temperature)
        chartReading.temperatureExtremes = tag.temperatureExtremes;
    if (countsAsReading(m_context.monitor, Quantity::Humidity, humidity) && tag.humidity)
        chartReading.humidityExtremes = tag.humidityExtremes;
    // When the window asks to be shown, the view shows it.
    if (window->addReading(chartReading, m_context.monitor))
        m_view.showTagChartWindow(report.uid);
}

void MonitorLoop::watch(bool exchanged, qint64 now)
{
    const AlarmSettings &settings = m_context.alarm;
    // The waits are passed in a fixed order, so kReaderLostWait and kLinkLossWait pick their
    // changes by position. The link-loss wait is given in seconds and turned into milliseconds.
    const std::vector<LinkWatch::Change> &changes =
        m_linkWatch.exchanged(exchanged, now, {kSilenceBeforeLost, qint64(settings.linkLossSeconds) * 1000});
    const LinkWatch::Change readerChange = changes[kReaderLostWait];
    const LinkWatch::Change alarmChange = changes[kLinkLossWait];
    // The view hears of every change, the first answer included.
    if (readerChange != LinkWatch::Change::None)
        m_view.readerAnswering(readerChange != LinkWatch::Change::Lost, m_lastAnswer);
    // The first answer raises no alarm. Only a loss, and a restore after a loss, reach the
    // journal.
    switch (alarmChange) {
    case LinkWatch::Change::Lost:
        publishAlarm(AlarmKind::LinkLost, QString(), m_context.reader.name, settings.linkLossSeconds);
        break;
    case LinkWatch::Change::Restored:
        publishAlarm(AlarmKind::LinkRestored, QString(), m_context.reader.name, settings.linkLossSeconds);
        break;
    case LinkWatch::Change::Answered:
    case LinkWatch::Change::None:
        break;
    }
    // A slot index beyond the tags is skipped.
    for (int slot : m_silence.newlySilent(now, qint64(settings.silenceSeconds) * 1000)) {
        if (slot >= m_tags.size())
            continue;
        const TagSlot &tag = m_tags.at(slot);
        publishAlarm(AlarmKind::NoReading, tag.uid, tag.name, settings.silenceSeconds);
        m_view.markTagSilent(tag.uid, true);
    }
}

void MonitorLoop::endWatches(qint64 now)
{
    // The marks speak of this run only.
    for (int slot : m_silence.silentSlots())
        if (slot < m_tags.size())
            m_view.markTagSilent(m_tags.at(slot).uid, false);
    for (TagSlot &tag : m_tags)
        if (tag.shownBeyond) {
            tag.shownBeyond.reset();
            m_view.markTagBeyond(tag.uid, std::nullopt);
        }
    // Restarting with no slots means no tag can turn silent between runs.
    m_silence.start(0, now);
}

void MonitorLoop::publishAlarm(AlarmKind kind, const QString &uid, const QString &name, int limit)
{
    // With alarm events off, no link, silence or reading-again alarm is built.
    if (!m_alarmEventsOn)
        return;
    AlarmEvent event;
    event.time = m_clock();
    event.kind = kind;
    event.uid = uid;
    event.name = name;
    event.limit = limit;
    m_alarmDispatcher.publish(std::move(event));
}

void MonitorLoop::releaseTracks() { m_charts.releaseTracks(m_tags); }

void MonitorLoop::releaseAll() { resetTags(); }

void MonitorLoop::playTone(int frequencyHz, int durationMs)
{
    // Without a tone device, the tones are skipped.
    if (m_context.tone)
        m_context.tone->play(frequencyHz, durationMs);
}

} // namespace plova
