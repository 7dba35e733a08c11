#include "MonitorLoop.h"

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

bool IsReadingLength(int length) { return length == 31 || length == 35; }

} // namespace

MonitorLoop::MonitorLoop(AppContext &context, MonitorView &view, Pump &pump, LinkPorts ports, Clock clock)
    : m_context(context),
      m_view(view),
      m_pump(pump),
      m_clock(std::move(clock)),
      m_link(pump, std::move(ports)),
      m_charts(context.monitor, view)
{
}

MonitorLoop::~MonitorLoop() = default;

void MonitorLoop::StartOrStop()
{
    if (m_running)
        RequestStop();
    else
        Start();
}

void MonitorLoop::RequestStop()
{
    m_running = false;
    for (int i = 0; i < kStopPauses; ++i) {
        m_pump.sleep(kStopPause);
        m_pump.runPending();
    }
    Tone(kToneHz, kToneMs);
    CleanUp();
}

void MonitorLoop::Start()
{
    m_view.CentreOnScreen();
    m_pump.runPending();
    m_log = std::make_unique<DataLog>(m_context.paths.dataLogFile);
    ResetTags();
    SelectTags();
    if (Refused()) {
        CleanUp();
        return;
    }
    if (!m_link.Open(m_context.reader)) {
        Tone(kNoLinkToneHz, kToneMs);
        return;
    }
    m_running = true;
    if (!m_log->Exists())
        m_log->CreateIfMissing();
    if (!m_log->OpenAppend()) {
        // Nothing can be logged, so nothing is read: the link goes too.
        m_link.Close();
        CleanUp();
        return;
    }

    m_view.SetCommandsEnabled(false);
    m_view.ShowRunning(true);
    Tone(kToneHz, kToneMs);
    for (int i = 0; i < kStartCommands; ++i) {
        m_link.Exchange(kStartCommand);
        m_pump.sleep(kStartCommandPause);
        m_pump.runPending();
    }
    m_view.SetLimitBarsEnabled(false);
    m_view.ResetAlarms();
    m_view.SpreadLimitBars();
    m_charts.startLoop();
    m_pump.runPending();

    m_polling = true;
    while (m_running)
        Poll();
    m_polling = false;

    m_pump.sleep(kEndPause);
    m_link.Close();
    m_view.ShowRunning(false);
    CleanUp();
}

void MonitorLoop::CleanUp()
{
    m_running = false;
    // A stop request arrives inside a pass; the reading that pass accepts
    // is still logged, and the loop's end closes the cursor.
    if (m_log && !m_polling)
        m_log->CloseAppend();
    m_view.SetLimitBarsEnabled(true);
    m_view.ClearAlarms();
    m_view.SetCommandsEnabled(true);
}

void MonitorLoop::ResetTags()
{
    m_tags.clear();
    m_charts.removeTagLines();
}

void MonitorLoop::SelectTags()
{
    for (const SelectedRow &row : m_view.SelectedRows()) {
        const int slot = m_tags.add(row.uid, row.name);
        if (slot < 0)
            continue;
        TagSlot &tag = m_tags.at(slot);
        m_charts.createTracks(tag);
        tag.window = m_view.CreateTagChartWindow(row.name, row.uid);
        tag.windowListed = true;
        tag.window->PrepareForLoop(m_context.monitor);
    }
}

bool MonitorLoop::Refused()
{
    if (!m_context.reader.isSet()) {
        m_view.ShowMessage(QString::fromLatin1(kSetupReaderFirst));
        m_view.OpenReaderList();
        return true;
    }
    if (m_tags.size() > 0)
        return false;
    if (m_view.TagRowCount() == 0) {
        m_view.ShowMessage(QString::fromLatin1(kAddTagFirst));
        m_view.OpenTagWindow();
    } else {
        m_view.ShowMessage(QString::fromLatin1(kSelectTagFirst));
    }
    return true;
}

void MonitorLoop::Poll()
{
    m_pump.sleep(kPassPause);
    m_pump.runPending();
    if (!m_link.Exchange(kPollCommand))
        return;
    m_pump.runPending();
    // Everything is read afresh after the pump: a stop and a new start may
    // have run inside it.
    HandleReply(m_link.Reply().Text(), m_link.Reply().Length());
}

void MonitorLoop::HandleReply(const QByteArray &text, int length)
{
    if (length < kShortestReply || !IsReadingLength(length) || text.size() < length)
        return;
    const QString uid = QString::fromLatin1(text.constData() + kUidStart, kUidLength);
    if (m_tags.find(uid) < 0)
        return;
    // A report whose fields are not hexadecimal is skipped like any other
    // report without a reading.
    const std::optional<TagReport> report = DecodeTagReport(text, length);
    if (!report || report->Kind < 1 || report->Kind > 3)
        return;
    Accept(*report);
}

void MonitorLoop::Accept(const TagReport &report)
{
    const QDateTime dateTime = m_clock();
    const Moment now = Moment::of(dateTime);
    TagSlot &tag = m_tags.at(m_tags.find(report.Uid));
    const QString name = tag.name;
    const double temperature = report.Temperature;
    const double humidity = report.Humidity;

    m_charts.countReading(temperature, humidity);
    Tone(kToneHz, kReadingToneMs);
    m_charts.update(temperature, humidity, name, now);
    m_view.WriteGridRow(report.Uid, now, report.TemperatureText, report.HumidityText);
    m_log->Append(LogRecord{name, report.Uid, dateTime.date(), now.time, temperature, humidity, report.Kind});
    m_charts.record(m_tags, name, temperature, humidity,
                    ReadingRow{report.Uid, now.date, now.time, report.TemperatureText, report.HumidityText,
                               now.second()},
                    now);

    TagChartWindow *window = m_tags.window(report.Uid);
    if (!window)
        return;
    TagChartReading reading{report.Uid, temperature, humidity, report.TemperatureText, report.HumidityText,
                            std::nullopt, std::nullopt, name, now};
    if (temperature > 0 && tag.temperature)
        reading.temperatureExtremes = tag.temperatureExtremes;
    if (humidity > 0 && tag.humidity)
        reading.humidityExtremes = tag.humidityExtremes;
    if (window->AddReading(reading, m_context.monitor))
        m_view.ShowTagChartWindow(report.Uid);
}

void MonitorLoop::ReleaseTracks() { m_charts.releaseTracks(m_tags); }

void MonitorLoop::ReleaseAll() { ResetTags(); }

void MonitorLoop::Tone(int frequencyHz, int durationMs)
{
    if (m_context.tone)
        m_context.tone->play(frequencyHz, durationMs);
}

} // namespace plova
