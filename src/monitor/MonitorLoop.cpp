#include "MonitorLoop.h"

#include "ReadingRule.h"
#include "TagReport.h"
#include "Tone.h"

namespace plova {

namespace {

constexpr int kStartCommands = 5;
constexpr int kStartCommandPause = 10;
constexpr int kStopPauses = 10;
constexpr int kStopPause = 10;
constexpr int kPassPause = 1;
constexpr int kEndPause = 50;
constexpr int kShortestReply = 22;
constexpr int kUidStart = 2;
constexpr int kUidLength = 16;

bool isReadingLength(int length) { return length == 31 || length == 35; }

} // namespace

QString dataLogUnwritableText(const QString &path, const QString &reason)
{
    return QStringLiteral("The data log %1 cannot be written (%2). Reading does not start.").arg(path, reason);
}

QString dataLogStateText(const LogBacklog &backlog)
{
    QString text;
    if (backlog.waiting > 0) {
        text = backlog.busy ? QStringLiteral("Data log busy (another program is writing to it): %1 readings waiting")
                                  .arg(backlog.waiting)
                            : QStringLiteral("Data log cannot be written (%1): %2 readings waiting")
                                  .arg(backlog.failure)
                                  .arg(backlog.waiting);
    }
    if (backlog.dropped > 0) {
        const QString dropped = QStringLiteral("%1 readings not logged").arg(backlog.dropped);
        text = text.isEmpty() ? QStringLiteral("Data log: ") + dropped : text + QStringLiteral(", ") + dropped;
    }
    return text;
}

MonitorLoop::MonitorLoop(AppContext &context, MonitorView &view, Pump &pump, LinkPorts ports, Clock clock)
    : m_context(context),
      m_view(view),
      m_pump(pump),
      m_clock(std::move(clock)),
      m_link(pump, std::move(ports)),
      m_alarmDispatcher(context.alarm, [&view](const QString &text) { view.showStatusNote(text); }),
      m_alarmTracker(context.monitor, context.alarm, m_alarmDispatcher, [this] { return m_clock(); }),
      m_charts(context.monitor, view)
{
}

MonitorLoop::~MonitorLoop() = default;

void MonitorLoop::startOrStop()
{
    if (m_running)
        requestStop();
    else
        start();
}

void MonitorLoop::requestStop()
{
    m_running = false;
    for (int i = 0; i < kStopPauses; ++i) {
        m_pump.sleep(kStopPause);
        m_pump.runPending();
    }
    playTone(kToneHz, kToneMs);
    cleanUp();
}

void MonitorLoop::start()
{
    m_view.centreOnScreen();
    m_pump.runPending();
    m_log = std::make_unique<DataLog>(m_context.paths.dataLogFile);
    m_view.showStatusNote(QString());
    m_alarmDispatcher.useJournal(m_context.paths.dataLogFile);
    m_alarmTracker.startLoop();
    resetTags();
    selectTags();
    if (refused()) {
        cleanUp();
        return;
    }
    if (!m_link.open(m_context.reader)) {
        playTone(kNoLinkToneHz, kToneMs);
        return;
    }
    m_running = true;
    if (!openLog()) {
        // Nothing can be logged, so nothing is read: the link goes too.
        m_link.close();
        cleanUp();
        return;
    }

    m_view.setCommandsEnabled(false);
    m_view.showRunning(true);
    playTone(kToneHz, kToneMs);
    for (int i = 0; i < kStartCommands; ++i) {
        m_link.exchange(kStartCommand);
        m_pump.sleep(kStartCommandPause);
        m_pump.runPending();
    }
    m_view.setLimitBarsEnabled(false);
    m_view.resetAlarms();
    m_view.spreadLimitBars();
    m_charts.startLoop();
    m_pump.runPending();

    m_silence.start(m_tags.size(), m_pump.now());
    m_linkWatch.start(m_pump.now());
    m_polling = true;
    while (m_running)
        poll();
    m_polling = false;
    endWatches();

    m_pump.sleep(kEndPause);
    m_link.close();
    m_view.showRunning(false);
    cleanUp();
    showLogState(); // readings the end could not write are counted now
}

bool MonitorLoop::openLog()
{
    if (!m_log->exists())
        m_log->createIfMissing();
    // Reading goes on without a journal; the operator is told.
    if (!AlarmJournal::createTableIfMissing(m_log->path()))
        m_view.showStatusNote(QString::fromLatin1(AlarmDispatcher::kJournalProblem));
    QString reason;
    if (m_log->openAppend(&reason)) {
        showLogState();
        return true;
    }
    m_view.showMessage(dataLogUnwritableText(m_log->path(), reason));
    return false;
}

void MonitorLoop::showLogState()
{
    const QString text = dataLogStateText(m_log->backlog());
    if (text == m_logState)
        return;
    m_logState = text;
    m_view.showDataLogState(text);
}

void MonitorLoop::cleanUp()
{
    m_running = false;
    // A stop request arrives inside a pass; the reading that pass accepts
    // is still logged, and the loop's end closes the cursor.
    if (m_log && !m_polling) {
        m_log->closeAppend();
        m_alarmDispatcher.closeJournal();
    }
    m_view.setLimitBarsEnabled(true);
    m_view.clearAlarms();
    m_view.setCommandsEnabled(true);
}

void MonitorLoop::resetTags()
{
    m_tags.clear();
    m_charts.removeTagLines();
}

void MonitorLoop::selectTags()
{
    for (const SelectedRow &row : m_view.selectedRows()) {
        const int slot = m_tags.add(row.uid, row.name);
        if (slot < 0)
            continue;
        TagSlot &tag = m_tags.at(slot);
        m_charts.createTracks(tag);
        tag.window = m_view.createTagChartWindow(row.name, row.uid);
        tag.windowListed = true;
        tag.window->prepareForLoop(m_context.monitor, m_alarmEventsOn ? &m_alarmTracker : nullptr);
    }
}

bool MonitorLoop::refused()
{
    if (!m_context.reader.isSet()) {
        m_view.showMessage(QString::fromLatin1(kSetupReaderFirst));
        m_view.openReaderList();
        return true;
    }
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

void MonitorLoop::poll()
{
    m_pump.sleep(kPassPause);
    m_pump.runPending();
    m_log->writeWaiting();
    showLogState();
    const bool answered = m_link.exchange(kPollCommand);
    watch(answered);
    if (!answered)
        return;
    m_pump.runPending();
    // Everything is read afresh after the pump: a stop and a new start may
    // have run inside it.
    handleReply(m_link.reply().text(), m_link.reply().length());
}

void MonitorLoop::handleReply(const QByteArray &text, int length)
{
    if (length < kShortestReply || !isReadingLength(length) || text.size() < length)
        return;
    const QString uid = QString::fromLatin1(text.constData() + kUidStart, kUidLength);
    if (m_tags.find(uid) < 0)
        return;
    // A report whose fields are not hexadecimal is skipped like any other
    // report without a reading.
    const std::optional<TagReport> report = decodeTagReport(text, length);
    if (!report || report->Kind < 1 || report->Kind > 3)
        return;
    accept(*report);
}

void MonitorLoop::accept(const TagReport &report)
{
    const QDateTime dateTime = m_clock();
    const Moment now = Moment::of(dateTime);
    const int slot = m_tags.find(report.Uid);
    TagSlot &tag = m_tags.at(slot);
    const QString name = tag.name;
    if (m_silence.heard(slot, m_pump.now())) {
        publishAlarm(AlarmKind::ReadingAgain, tag.uid, name, m_context.alarm.silenceSeconds);
        m_view.markTagSilent(tag.uid, false);
    }
    const double temperature = report.Temperature;
    const double humidity = report.Humidity;

    m_charts.countReading(temperature, humidity);
    playTone(kToneHz, kReadingToneMs);
    m_charts.update(temperature, humidity, name, now);
    m_view.writeGridRow(report.Uid, now, report.TemperatureText, report.HumidityText);
    m_log->append(LogRecord{name, report.Uid, dateTime.date(), now.time, temperature, humidity, report.Kind});
    showLogState();
    m_charts.record(m_tags, report.Uid, name, temperature, humidity,
                    TableReading::of(now, temperature, humidity, !report.HumidityText.isEmpty()), now);

    TagChartView *window = m_tags.window(report.Uid);
    if (!window)
        return;
    TagChartReading reading{
        report.Uid,   temperature, humidity, report.TemperatureText, report.HumidityText, std::nullopt,
        std::nullopt, name,        now};
    if (countsAsReading(m_context.monitor, Quantity::Temperature, temperature) && tag.temperature)
        reading.temperatureExtremes = tag.temperatureExtremes;
    if (countsAsReading(m_context.monitor, Quantity::Humidity, humidity) && tag.humidity)
        reading.humidityExtremes = tag.humidityExtremes;
    if (window->addReading(reading, m_context.monitor))
        m_view.showTagChartWindow(report.Uid);
}

void MonitorLoop::watch(bool exchanged)
{
    const qint64 now = m_pump.now();
    const AlarmSettings &settings = m_context.alarm;
    const std::vector<LinkWatch::Change> &changes =
        m_linkWatch.exchanged(exchanged, now, {kSilenceBeforeLost, qint64(settings.linkLossSeconds) * 1000});
    const LinkWatch::Change readerChange = changes[kReaderLostWait];
    const LinkWatch::Change alarmChange = changes[kLinkLossWait];
    // The view hears of every change, the first answer included.
    if (readerChange != LinkWatch::Change::None)
        m_view.readerAnswering(readerChange != LinkWatch::Change::Lost);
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
    for (int slot : m_silence.newlySilent(now, qint64(settings.silenceSeconds) * 1000)) {
        // A start inside the exchange may have rebuilt the tags.
        if (slot >= m_tags.size())
            continue;
        const TagSlot &tag = m_tags.at(slot);
        publishAlarm(AlarmKind::NoReading, tag.uid, tag.name, settings.silenceSeconds);
        m_view.markTagSilent(tag.uid, true);
    }
}

void MonitorLoop::endWatches()
{
    // The marks speak of this run only.
    for (int slot : m_silence.silentSlots())
        if (slot < m_tags.size())
            m_view.markTagSilent(m_tags.at(slot).uid, false);
    m_silence.start(0, m_pump.now());
}

void MonitorLoop::publishAlarm(AlarmKind kind, const QString &uid, const QString &name, int limit)
{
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
    if (m_context.tone)
        m_context.tone->play(frequencyHz, durationMs);
}

} // namespace plova
