/*
 * Drives MonitorLoop end to end with a fake pump for time, a fake reader line that answers
 * requests from a script, a tone recorder and FakeView, writing a real data log under a fresh
 * folder. The first startOrStop() runs the whole loop on the pump's time and returns once a second
 * startOrStop(), scheduled by clickAt(), has stopped it. Each test then reads back the logged rows
 * with readLog, the alarm journal with queryAlarmEvents, the calls FakeView recorded and the
 * TagChart inside each ModelWindow.
 */
#include "monitor/MonitorLoop.h"
#include "LoopTestSupport.h"
#include "QtPrinters.h"
#include "codec/FrameCodec.h"
#include "datalog/SqliteDb.h"
#include "monitor/TagChart.h"
#include "settings/TagLimitStore.h"
#include "support/AsUnprivilegedUser.h"
#include "support/FakePump.h"
#include "support/FakeReaderLine.h"
#include "support/TagFrames.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace plova {
namespace {

using test::degreeWord;
using test::FakePump;
using test::FakeReaderLine;
using test::kAcknowledgement;
using test::kind1;
using test::kind2;
using test::kind3;
using test::RecordingTone;
using test::report;

// The loop's clock is kStart plus the pump's elapsed milliseconds, so journal times can be
// compared against kStart.
const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0, 0));
const QByteArray kTank1 = "E004010000000001"; // kind 1
const QByteArray kTank2 = "E004010000000002"; // kind 2
const QByteArray kOther = "E004010000000003"; // registered, not selected
const QByteArray kTank4 = "E004010000000004"; // kind 3

// A tag chart window without a window.
class ModelWindow : public TagChartView
{
public:
    // Counts itself in the view's shared counter while alive, so tests can tell when the loop
    // destroys tag windows. Every call goes on to a real TagChart.
    ModelWindow(const QString &name, const QString &uid, int &alive)
        : chart(name, uid),
          m_alive(alive)
    {
        ++m_alive;
    }
    ~ModelWindow() override { --m_alive; }
    void useOwnLimits(const std::optional<TagLimits> &own) override { chart.useOwnLimits(own); }
    void prepareForLoop(const MonitorSettings &settings, TagAlarmListener *listener) override
    {
        chart.prepareForLoop(settings, listener);
    }
    bool addReading(const TagChartReading &reading, const MonitorSettings &settings) override
    {
        return chart.addReading(reading, settings);
    }
    TagChart chart;

private:
    int &m_alive;
};

// The main window as the loop sees it, recording what the loop does to it.
class FakeView : public MonitorView
{
public:
    struct GridRow
    {
        QString time, temperature, humidity;
    };

    void centreOnScreen() override {}
    int tagRowCount() const override { return tagRows; }
    QList<SelectedRow> selectedRows() const override { return selected; }
    void showMessage(const QString &text) override { messages.append(text); }
    void showDataLogState(const QString &text) override { logStates.append(text); }
    void openReaderList() override { ++readerListOpened; }
    void openTagWindow() override { ++tagWindowOpened; }
    void showStatusNote(const QString &text) override
    {
        statusNote = text;
        if (!text.isEmpty())
            notes << text;
    }
    void showRunning(bool on) override { running.push_back(on); }
    void setCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void setLimitBarsEnabled(bool enabled) override { barsEnabled = enabled; }
    void resetAlarms() override { alarms = acknowledged = {}; }
    void clearAlarms() override { alarms = {}; }
    void spreadLimitBars() override {}
    // An acknowledged side stays down. raised keeps every raise of the run, because the loop's end
    // clears alarms.
    void raiseAlarm(Quantity quantity, LimitSide side) override
    {
        if (!acknowledged[index(quantity, side)])
            alarms[index(quantity, side)] = raised[index(quantity, side)] = true;
    }
    bool isAlarmed(Quantity quantity, LimitSide side) const override { return alarms[index(quantity, side)]; }
    // Keeps only the last row written per UID.
    void writeGridRow(const QString &uid, const Moment &now, const QString &temperatureText,
                      const QString &humidityText) override
    {
        grid[uid] = GridRow{now.time, temperatureText, humidityText};
    }
    // The unique_ptr hands the window to the loop; the map keeps a plain pointer for the checks.
    std::unique_ptr<TagChartView> createTagChartWindow(const QString &name, const QString &uid) override
    {
        auto window = std::make_unique<ModelWindow>(name, uid, windowsAlive);
        windows[uid] = window.get();
        return window;
    }
    void showTagChartWindow(const QString &uid) override { shownWindows.append(uid); }
    void readerAnswering(bool answering, const QDateTime &lastAnswer) override
    {
        answers.push_back({answering, lastAnswer});
    }
    void markTagSilent(const QString &uid, bool silent) override
    {
        if (silent)
            silentTags.insert(uid);
        else
            silentTags.remove(uid);
    }
    // A UID is marked with the side it is beyond, and the mark is removed when no side is given.
    void markTagBeyond(const QString &uid, std::optional<LimitSide> side) override
    {
        if (side)
            beyondTags.insert(uid, *side);
        else
            beyondTags.remove(uid);
    }

    static int index(Quantity quantity, LimitSide side) { return int(quantity) * 2 + int(side); }

    int tagRows = 0;
    QList<SelectedRow> selected;
    QStringList messages;
    QStringList logStates;
    int readerListOpened = 0;
    int tagWindowOpened = 0;
    std::vector<bool> running;
    QString statusNote;
    QStringList notes; // every note shown, in order
    bool commandsEnabled = true;
    bool barsEnabled = true;
    std::array<bool, 4> alarms{};
    std::array<bool, 4> acknowledged{};
    std::array<bool, 4> raised{}; // at any time of the run; the loop's end clears the flags
    std::map<QString, GridRow> grid;
    std::map<QString, ModelWindow *> windows;
    int windowsAlive = 0;
    QStringList shownWindows;
    QSet<QString> silentTags;
    QHash<QString, LimitSide> beyondTags;
    std::vector<std::pair<bool, QDateTime>> answers;
};

class MonitorLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh folder for each test, so the data log starts out absent unless the test makes
        // it.
        context.paths = AppPaths::under(test::freshFolder(QStringLiteral("docs")));
        QDir().mkpath(context.paths.dataFolder);
        context.reader = ActiveReader{"NAME001", "Bench", TcpMode, "127.0.0.1", "4001"};
        context.tone = &tone;
        // Three rows with three selected tags. kOther is registered but not selected, so its
        // reports must be passed over.
        view.tagRows = 3;
        view.selected = {{"Tank1", kTank1}, {"Tank2", kTank2}, {"Tank4", kTank4}};
    }

    // The reader answers "A0" with an acknowledgement and each "C" with the
    // next reply of the script, round and round.
    void answer(QList<QByteArray> script)
    {
        line.answerRequests(
            [this, script](const QByteArray &command) {
                if (command == "A0")
                    return kAcknowledgement;
                // polls counts only "C" requests, so the script advances once per poll and wraps:
                // a six-entry script answers poll 6 with its first entry again.
                return script[polls++ % script.size()];
            },
            2);
    }

    // The second click on "Read TAG", arriving at that moment of a wait.
    void clickAt(qint64 when)
    {
        // The click time is kept so the stop tone's time can be checked against it.
        pump.at(when, [this, when] {
            clickedAt = when;
            loop.startOrStop();
        });
    }

    int startCommandsSent() const
    {
        int count = 0;
        for (const auto &request : line.requests())
            count += request.bytes == buildRequest("A0");
        return count;
    }

    FakePump pump;
    FakeReaderLine line{pump};
    RecordingTone tone{pump};
    AppContext context;
    FakeView view;
    // Clock passed to the loop: kStart plus the fake pump's elapsed milliseconds.
    MonitorLoop loop{context, view, pump, line.ports(), [this] { return kStart.addMSecs(pump.now()); }};
    int polls = 0;
    qint64 clickedAt = -1;
};

TEST_F(MonitorLoopTest, RunFeedsGridLogChartsAndWindowsUntilTheSecondClick)
{
    // Each round answers Tank1, Tank2, the unselected kOther, Tank4, a report with no reading, and
    // a bare acknowledgement.
    answer({kind1(kTank1, 25), kind2(kTank2), report(kOther, degreeWord(22)), kind3(kTank4, 21.5),
            report(kTank1, "4320"
                           "0000") /* 35 characters, no reading */,
            kAcknowledgement});
    clickAt(1000);
    loop.startOrStop();

    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(startCommandsSent(), 5);
    EXPECT_EQ(line.livePorts(), 0) << "the link is closed at the end";
    EXPECT_EQ(view.running, (std::vector<bool>{true, false}));
    EXPECT_TRUE(view.commandsEnabled);
    EXPECT_TRUE(view.barsEnabled);
    EXPECT_TRUE(view.messages.isEmpty());

    const auto rows = test::readLog(context.paths.dataLogFile);
    std::map<QString, int> perTag;
    for (const auto &row : rows)
        ++perTag[row.uid];
    // Tank1 and Tank2 appear once per round of the script, so their row counts differ by at most
    // one.
    ASSERT_GT(rows.size(), 12u);
    EXPECT_EQ(perTag.count(kOther), 0u);
    EXPECT_LE(std::abs(perTag[kTank1] - perTag[kTank2]), 1);
    EXPECT_EQ(tone.count(1000, 5), int(rows.size())) << "one short tone per accepted report";
    for (const auto &row : rows) {
        const struct
        {
            const char *name, *no1, *no2, *status;
        } expected = row.uid == kTank1   ? decltype(expected){"Tank1", "25", "0", "1"}
                     : row.uid == kTank2 ? decltype(expected){"Tank2", "25", "50.45", "2"}
                                         : decltype(expected){"Tank4", "21.5", "0", "3"};
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.no1, expected.no1);
        EXPECT_EQ(row.no2, expected.no2);
        EXPECT_EQ(row.status, expected.status);
        EXPECT_EQ(row.no3, "");
        EXPECT_EQ(row.no4, "");
    }

    EXPECT_EQ(view.grid.count(kOther), 0u);
    EXPECT_EQ(view.grid[kTank2].temperature, "25.00");
    EXPECT_EQ(view.grid[kTank2].humidity, "50.45%");
    // Kind 3 carries no humidity, so its grid cell stays blank.
    EXPECT_EQ(view.grid[kTank4].humidity, "");
    EXPECT_EQ(loop.charts().count(Quantity::Humidity), perTag[kTank2]);
    EXPECT_EQ(view.windows[kTank2]->chart.table().size(), std::size_t(perTag[kTank2]));
    EXPECT_EQ(loop.tags().at(1).humidityExtremes.highest, 50.45);
    // One temperature line for each of the three selected tags.
    EXPECT_EQ(loop.charts().chart(Quantity::Temperature).series().size(), 3u);
}

TEST_F(MonitorLoopTest, StartAndStopSoundTheirTonesAndTheStopComesAHundredMillisecondsAfterTheClick)
{
    answer({kind1(kTank1, 25)});
    clickAt(700);
    loop.startOrStop();

    // The start and stop tones are both 1000 Hz for 300 ms. The stop tone sounds 100 ms after the
    // click, and the two are the only such tones among the 5 ms report beeps.
    ASSERT_GE(tone.calls.size(), 3u);
    EXPECT_EQ(tone.calls.front().hz, 1000);
    EXPECT_EQ(tone.calls.front().ms, 300);
    const RecordingTone::Call stop{1000, 300, clickedAt + 100};
    EXPECT_EQ(std::count(tone.calls.begin(), tone.calls.end(), stop), 1);
    EXPECT_EQ(tone.count(1000, 300), 2);
}

TEST_F(MonitorLoopTest, NegativeAndNoReadingValuesAreLoggedButNotCharted)
{
    view.selected = {{"Tank1", kTank1}};
    answer({kind1(kTank1, -5)});
    clickAt(300);
    loop.startOrStop();

    const auto rows = test::readLog(context.paths.dataLogFile);
    ASSERT_FALSE(rows.empty());
    // The negative reading is logged and shown in the grid as is. With the sub-zero option as this
    // test leaves it, it is neither counted, charted nor alarmed, yet the tag window's table still
    // lists every logged row.
    EXPECT_EQ(rows.front().no1, "-5");
    EXPECT_EQ(rows.front().status, "1");
    EXPECT_EQ(view.grid[kTank1].temperature, "-5.00");
    EXPECT_EQ(loop.charts().count(Quantity::Temperature), 0);
    EXPECT_EQ(loop.charts().runExtremes(Quantity::Temperature).lowest, Extremes::kLowestStart);
    EXPECT_TRUE(loop.charts().chart(Quantity::Temperature).limitLow().isEmpty());
    EXPECT_FALSE(view.alarms[FakeView::index(Quantity::Temperature, LimitSide::Low)]);
    EXPECT_EQ(view.windows[kTank1]->chart.table().size(), rows.size());
}

// Off, only values above 0 count, as always. On, every temperature counts: a
// reading below the low limit keeps the limit in the title, a freezer within
// its limits keeps its own maximum (not 0), and a thawing freezer crosses its
// high limit at 0 and above.
TEST_F(MonitorLoopTest, SubZeroOptionDecidesWhetherTemperaturesAtAndBelowZeroCount)
{
    const std::vector<double> around = {-18.5, -10, 0, 2.25}, noneAbove0 = {-18.5, -10, 0}, freezer = {-18.5, -12, -10};
    // Each row gives the option, the temperature bars, the readings and the outcome: how many
    // count, the run's extremes, the live title tail, the raised sides, the axis, and the tag
    // window's min, max and title tail. For example, the last row has the option on with bars
    // -25..-10: 2.25 crosses the high bar, so the axis reaches 3 and the title ends "Max:02.25".
    const struct
    {
        bool subZero;
        int low, high;
        const std::vector<double> &readings; // kind 1, in this order, once
        std::size_t counted;
        double lowest, highest;
        const char *liveTitleTail; // after the time
        bool lowAlarm, highAlarm;
        double axisMin, axisMax;
        const char *tagMin, *tagMax;
        const char *tagTitleTail;
    } cases[] = {
        {false, 1, 30, around, 1, 2.25, 2.25, "[02.25]     [02.25][02.25]", false, false, 0, 31, "2.25", "2.25",
         "[02.25]     [02.25][02.25]"},
        {false, 20, 30, noneAbove0, 0, Extremes::kLowestStart, Extremes::kHighestStart, nullptr, false, false, 19, 31,
         "0", "0", nullptr},
        {true, 1, 30, around, 4, -18.5, 2.25, "[00.00]     Min:00.00", true, false, -19, 31, "-18.5", "2.25",
         "[02.25]     [-18.50][02.25]"},
        {true, -25, -10, freezer, 3, -18.5, -10, "[-10.00]     [-18.50][-10.00]", false, false, -26, -9, "-18.5", "-10",
         "[-10.00]     [-18.50][-10.00]"},
        {true, -25, -10, around, 4, -18.5, 2.25, "[02.25]     Max:02.25", false, true, -26, 3, "-18.5", "2.25",
         "[02.25]     [-18.50][02.25]"},
    };
    view.selected = {{"Tank1", kTank1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-zero " << c.subZero << ", limits " << c.low << ".." << c.high << ", "
                                        << c.readings.size() << " readings");
        // The same loop object runs every case, with the settings changed between runs.
        context.monitor.subZero = c.subZero;
        context.monitor.temperatureLow = c.low;
        context.monitor.temperatureHigh = c.high;
        view.raised = {};
        view.notes.clear();
        polls = 0;
        const std::size_t total = c.readings.size();
        // Answers each reading once and then only acknowledgements, so a run sees exactly its own
        // readings however long it lasts.
        line.answerRequests(
            [&](const QByteArray &command) {
                if (command == "A0" || std::size_t(polls) >= total)
                    return kAcknowledgement;
                return kind1(kTank1, c.readings[std::size_t(polls++)]);
            },
            2);
        // The journal query starts at this run's start, which keeps earlier cases' raises out of
        // the comparison.
        const QDateTime runStart = kStart.addMSecs(pump.now());
        // Two seconds of pump time; the assertion after the run checks that every reading was
        // polled within them.
        clickAt(pump.now() + 2000);
        loop.startOrStop();
        ASSERT_EQ(std::size_t(polls), total);

        const LiveCharts &charts = loop.charts();
        EXPECT_EQ(charts.count(Quantity::Temperature), int(c.counted));
        EXPECT_EQ(charts.count(Quantity::Humidity), 0) << "a humidity of 0 never counts";
        ASSERT_EQ(charts.chart(Quantity::Temperature).series().size(), 1u);
        EXPECT_EQ(charts.chart(Quantity::Temperature).series().front()->size(), c.counted) << "the tag's line";
        EXPECT_EQ(charts.runExtremes(Quantity::Temperature).lowest, c.lowest);
        EXPECT_EQ(charts.runExtremes(Quantity::Temperature).highest, c.highest);
        const QString liveTitle = charts.chart(Quantity::Temperature).title();
        if (c.liveTitleTail)
            EXPECT_TRUE(liveTitle.endsWith(QLatin1String("   ") + c.liveTitleTail)) << qPrintable(liveTitle);
        else
            EXPECT_TRUE(liveTitle.isEmpty()) << qPrintable(liveTitle);
        EXPECT_EQ(view.raised[FakeView::index(Quantity::Temperature, LimitSide::Low)], c.lowAlarm);
        EXPECT_EQ(view.raised[FakeView::index(Quantity::Temperature, LimitSide::High)], c.highAlarm);
        EXPECT_EQ(charts.chart(Quantity::Temperature).axisMin(), c.axisMin);
        EXPECT_EQ(charts.chart(Quantity::Temperature).axisMax(), c.axisMax);

        const TagChartSide &page = view.windows[kTank1]->chart.side(Quantity::Temperature);
        EXPECT_EQ(page.values->size(), c.counted);
        EXPECT_EQ(page.minText(), c.tagMin);
        EXPECT_EQ(page.maxText(), c.tagMax);
        const TagAlarmJudge &judge = view.windows[kTank1]->chart.judge();
        EXPECT_EQ(judge.alarmed(Quantity::Temperature, LimitSide::Low), c.lowAlarm);
        EXPECT_EQ(judge.alarmed(Quantity::Temperature, LimitSide::High), c.highAlarm);
        if (c.tagTitleTail)
            EXPECT_TRUE(page.chart.title().endsWith(QLatin1String("   ") + c.tagTitleTail))
                << qPrintable(page.chart.title());
        else
            EXPECT_TRUE(page.chart.title().isEmpty());
        EXPECT_TRUE(view.windows[kTank1]->chart.side(Quantity::Humidity).values->isEmpty());
        EXPECT_EQ(view.windows[kTank1]->chart.table().size(), total) << "the table lists every report";
        // Off, each run's first temperature left out says why and where to change it, once.
        EXPECT_EQ(view.notes,
                  c.subZero ? QStringList() : QStringList{QString::fromUtf8(MonitorLoop::kTemperatureLeftOut)});

        // The alarm journal hears the same alarms.
        std::vector<AlarmBound> journaled;
        for (const AlarmEvent &event : queryAlarmEvents(
                 context.paths.dataLogFile, {QString::fromLatin1(kTank1), runStart, kStart.addMSecs(pump.now())}))
            if (event.kind == AlarmKind::Raised)
                journaled.push_back(event.bound);
        std::vector<AlarmBound> expected;
        if (c.lowAlarm)
            expected.push_back(AlarmBound::Low);
        if (c.highAlarm)
            expected.push_back(AlarmBound::High);
        EXPECT_EQ(journaled, expected);
    }
    // The five cases have 4, 3, 4, 3 and 4 readings, which makes 18 rows, counted or not.
    EXPECT_EQ(test::readLog(context.paths.dataLogFile).size(), 18u) << "every report is logged either way";
}

TEST_F(MonitorLoopTest, SelectedReportsWithNonHexFieldsAreSkippedAndReadingGoesOn)
{
    view.selected = {{"Tank1", kTank1}};
    // "03G0" holds a non-hex character, so that report is dropped without a row, and only the 25
    // readings reach the log and the beep count.
    answer({report(kTank1, "03G0"), kind1(kTank1, 25)});
    clickAt(500);
    loop.startOrStop();

    const auto rows = test::readLog(context.paths.dataLogFile);
    ASSERT_GE(rows.size(), 3u);
    for (const auto &row : rows)
        EXPECT_EQ(row.no1, "25");
    EXPECT_EQ(tone.count(1000, 5), int(rows.size()));
    EXPECT_EQ(view.running, (std::vector<bool>{true, false}));
}

TEST_F(MonitorLoopTest, AnAlarmPopsTheTagsWindowOnce)
{
    view.selected = {{"Tank1", kTank1}};
    answer({kind1(kTank1, 35.5)});
    clickAt(500);
    loop.startOrStop();

    // Shown once for the first alarm, although 35.5 comes back on every poll.
    EXPECT_EQ(view.shownWindows, QStringList{kTank1});
    EXPECT_TRUE(view.windows[kTank1]->chart.blinkTimerOn());
    EXPECT_EQ(loop.charts().chart(Quantity::Temperature).axisMax(), 36);
    // The loop's end drops the alarm flag; the title still names the limit.
    EXPECT_FALSE(view.alarms[FakeView::index(Quantity::Temperature, LimitSide::High)]);
    EXPECT_TRUE(loop.charts().chart(Quantity::Temperature).title().endsWith("]     Max:35.50"));
    // The loop made the data log with its journal, which holds the one raise,
    // after the limits in force at the start.
    const QList<AlarmEvent> events =
        queryAlarmEvents(context.paths.dataLogFile, {QString(), kStart, kStart.addSecs(10)});
    // Newest first: the raise at the bars' high limit of 30, then the limits put in force at the
    // start.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, AlarmKind::Raised);
    EXPECT_EQ(events[0].value, 35.5);
    EXPECT_EQ(events[0].limit, 30);
    EXPECT_EQ(events[1].kind, AlarmKind::LimitsInForce);
    EXPECT_EQ(events[1].detail, "20,30,40,60,0");
    EXPECT_TRUE(view.statusNote.isEmpty());
}

// A refrigerator at 2 to 8 and a freezer at -25 to -15 on one reader: each
// alarms at its own limits, in its window, the grid and the journal, where
// the limits in force at the start are recorded too.
TEST_F(MonitorLoopTest, TagsWithLimitsOfTheirOwnAlarmAtThem)
{
    // Own limits are stored in the settings file before the run, and the journal below shows the
    // loop applying them from the start.
    const TagLimitStore store{IniFile(context.paths.settingsFile)};
    ASSERT_TRUE(store.set(kTank1, *TagLimits::parse("2,8,,,0")));
    ASSERT_TRUE(store.set(kTank2, *TagLimits::parse("-25,-15,,,0")));
    // Sub-zero on, so the freezer's negative readings count.
    context.monitor.subZero = true;
    view.selected = {{"Fridge", kTank1}, {"Freezer", kTank2}, {"Tank4", kTank4}};
    // The fridge goes to 9 and the freezer warms from -20 to -12 after 2 s;
    // Tank4, at 25 against the bars' 20 to 30, stays quiet.
    line.answerRequests(
        [&](const QByteArray &command) {
            if (command == "A0")
                return kAcknowledgement;
            // Polls cycle through the three tags in turn.
            switch (polls++ % 3) {
            case 0:
                return kind1(kTank1, 9);
            case 1:
                return kind1(kTank2, pump.now() < 2000 ? -20 : -12);
            default:
                return kind3(kTank4, 25);
            }
        },
        2);
    QHash<QString, LimitSide> beyondAt3s;
    // Snapshot taken during the run, because the marks are cleared when it ends.
    pump.at(3000, [&] { beyondAt3s = view.beyondTags; });
    clickAt(4000);
    loop.startOrStop();

    const QList<AlarmEvent> newestFirst =
        queryAlarmEvents(context.paths.dataLogFile, {QString(), kStart, kStart.addSecs(10)});
    QStringList journal;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        journal << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(alarmKindText(it->kind), it->uid, alarmBoundText(it->bound),
                            it->limit ? QString::number(*it->limit) : QStringLiteral("-"), it->detail)
                       .trimmed();
    // Oldest first: the shared bars with an empty UID, each tag's own limits, then one raise per
    // tag at its own high limit. Tank4 at 25 and the freezer's early -20 raise nothing.
    EXPECT_EQ(journal, (QStringList{"limits in force  none - 20,30,40,60,0",
                                    QStringLiteral("limits in force %1 none - 2,8,,,0").arg(kTank1),
                                    QStringLiteral("limits in force %1 none - -25,-15,,,0").arg(kTank2),
                                    QStringLiteral("raised %1 high 8").arg(kTank1),
                                    QStringLiteral("raised %1 high -15").arg(kTank2)}));

    EXPECT_EQ(beyondAt3s, (QHash<QString, LimitSide>{{kTank1, LimitSide::High}, {kTank2, LimitSide::High}}))
        << "the grid paints tags beyond their own limits only";
    EXPECT_TRUE(view.beyondTags.isEmpty()) << "the marks end with the run";
    const TagChart &fridge = view.windows[kTank1]->chart;
    EXPECT_TRUE(fridge.judge().alarmed(Quantity::Temperature, LimitSide::High));
    EXPECT_FALSE(fridge.judge().alarmed(Quantity::Temperature, LimitSide::Low));
    ASSERT_FALSE(fridge.side(Quantity::Temperature).chart.limitHigh().isEmpty());
    EXPECT_EQ(fridge.side(Quantity::Temperature).chart.limitHigh().points().front().y(), 8);
    EXPECT_TRUE(fridge.side(Quantity::Humidity).chart.limitLow().isEmpty()) << "no humidity limits of its own";
    EXPECT_FALSE(view.windows[kTank2]->chart.judge().alarmed(Quantity::Temperature, LimitSide::Low));
    EXPECT_FALSE(view.windows[kTank4]->chart.judge().alarmed(Quantity::Temperature, LimitSide::High));
}

// Changed while a run reads the tag: judged by the new limits from the next
// reading.
TEST_F(MonitorLoopTest, LimitsChangedDuringARunApplyToTheNextReading)
{
    view.selected = {{"Tank1", kTank1}};
    answer({kind1(kTank1, 25)});
    // At 1 s the tag gets its own limits of 2..8. Readings of 25 were within the bars 20..30
    // before that and cross 8 afterwards, so the single raise comes at 1 s or later.
    pump.at(1000, [&] { loop.useTagLimits(kTank1, TagLimits::parse("2,8,,,0")); });
    clickAt(2000);
    loop.startOrStop();

    const QList<AlarmEvent> events =
        queryAlarmEvents(context.paths.dataLogFile, {QString::fromLatin1(kTank1), kStart, kStart.addSecs(10)});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, AlarmKind::Raised);
    EXPECT_EQ(events[0].limit, 8);
    EXPECT_GE(kStart.msecsTo(events[0].time), 1000);
}

TEST_F(MonitorLoopTest, AJournalThatCannotBeWrittenIsReportedAndReadingGoesOn)
{
    // Creates the data log and then a clashing AlarmEvent table, so journal writes fail while the
    // reading log keeps working.
    DataLog(context.paths.dataLogFile).createIfMissing();
    {
        SqliteDb writer(context.paths.dataLogFile, SqliteDb::Mode::ReadWrite);
        ASSERT_TRUE(writer.exec(QStringLiteral("CREATE TABLE AlarmEvent (Other TEXT)")));
    }
    view.selected = {{"Tank1", kTank1}};
    answer({kind1(kTank1, 35.5)});
    clickAt(500);
    loop.startOrStop();

    EXPECT_EQ(view.statusNote, AlarmDispatcher::kJournalProblem);
    EXPECT_GT(test::readLog(context.paths.dataLogFile).size(), 10u);
    EXPECT_TRUE(view.windows[kTank1]->chart.blinkTimerOn()) << "the alarm itself still works";
}

TEST_F(MonitorLoopTest, SilenceThenReturnAndLinkDropThenReconnectAreJournaled)
{
    // A tag silent for 12 s raises "no reading".
    context.alarm.silenceSeconds = 12;
    view.selected = {{"Tank1", kTank1}, {"Tank2", kTank2}};
    // Tank2 is away from 2 s to 15 s; the reader answers nothing from 20 s
    // to 35 s.
    bool tank1Next = true;
    line.answerRequests(
        [&](const QByteArray &command) {
            const qint64 now = pump.now();
            if (command == "A0")
                return kAcknowledgement;
            // No answer at all, so the link drops.
            if (now >= 20000 && now < 35000)
                return QByteArray();
            tank1Next = !tank1Next;
            if (!tank1Next && now >= 2000 && now < 15000)
                return kAcknowledgement;
            return tank1Next ? kind1(kTank1, 25) : kind2(kTank2);
        },
        2);
    QSet<QString> silentAt14s;
    pump.at(14500, [&] { silentAt14s = view.silentTags; });
    clickAt(40000);
    loop.startOrStop();

    const QList<AlarmEvent> newestFirst =
        queryAlarmEvents(context.paths.dataLogFile, {QString(), kStart, kStart.addSecs(60)});
    // Per tag (and the link), oldest first: the kinds, and the seconds after
    // the start they happened.
    std::map<QString, QStringList> kinds;
    std::map<QString, std::vector<double>> seconds;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        if (it->kind == AlarmKind::LimitsInForce)
            continue;
        kinds[it->uid] << alarmKindText(it->kind);
        seconds[it->uid].push_back(kStart.msecsTo(it->time) / 1000.0);
        EXPECT_EQ(it->quantity, AlarmQuantity::None);
        EXPECT_EQ(it->limit, it->uid.isEmpty() ? 10 : 12) << "the time in force";
        if (it->uid.isEmpty()) {
            EXPECT_EQ(it->name, "Bench") << "the reader";
        }
    }
    const QStringList away{"no reading", "reading"};
    // Tank2 goes away and comes back, then falls silent again with the link drop; Tank1 only with
    // the link drop.
    ASSERT_EQ(kinds[kTank2], away + away);
    ASSERT_EQ(kinds[kTank1], away);
    ASSERT_EQ(kinds[QString()], (QStringList{"link lost", "link restored"}));
    const struct
    {
        QString uid;
        std::size_t index;
        double from, to;
    } times[] = {
        {kTank2, 0, 14, 15}, {kTank2, 1, 15, 15.1}, {kTank2, 2, 32, 35}, {kTank2, 3, 35, 38},
        {kTank1, 0, 32, 35}, {kTank1, 1, 35, 38},   {"", 0, 30, 33},     {"", 1, 35, 38},
    };
    for (const auto &t : times) {
        EXPECT_GE(seconds[t.uid][t.index], t.from) << qPrintable(t.uid) << " " << t.index;
        EXPECT_LT(seconds[t.uid][t.index], t.to) << qPrintable(t.uid) << " " << t.index;
    }
    // At 14.5 s only Tank2 has been silent for more than 12 s.
    EXPECT_EQ(silentAt14s, QSet<QString>{kTank2});
    EXPECT_TRUE(view.silentTags.isEmpty()) << "the marks end with the run";
}

TEST_F(MonitorLoopTest, RefusedStartsExplainWhyAndPollNothing)
{
    const struct
    {
        bool reader;
        int tagRows;
        bool anySelected;
        const char *message;
        int readerList, tagWindow;
    } cases[] = {
        {false, 3, true, "Setup Reader First !!", 1, 0},
        {true, 3, false, "Select Tag First !", 0, 0},
        {true, 0, false, "Add Tag First !", 0, 1},
    };
    for (const auto &c : cases) {
        FakeView caseView;
        // A copy of the context, so clearing the reader leaves the fixture's untouched.
        AppContext caseContext = context;
        if (!c.reader)
            caseContext.reader.clear();
        caseView.tagRows = c.tagRows;
        if (c.anySelected)
            caseView.selected = {{"Tank1", kTank1}};
        // Disabled beforehand, so the check below proves that a refusal re-enables the commands.
        caseView.commandsEnabled = false;
        MonitorLoop caseLoop(caseContext, caseView, pump, line.ports());
        caseLoop.startOrStop();

        EXPECT_EQ(caseView.messages, QStringList{c.message});
        EXPECT_EQ(caseView.readerListOpened, c.readerList) << c.message;
        EXPECT_EQ(caseView.tagWindowOpened, c.tagWindow) << c.message;
        EXPECT_TRUE(caseView.commandsEnabled) << "the clean-up ran";
        EXPECT_TRUE(caseView.running.empty());
        EXPECT_FALSE(caseLoop.isRunning());
    }
    // Across all refusals, no connection was attempted and no tone sounded.
    EXPECT_EQ(line.connectAttempts(), 0);
    EXPECT_TRUE(tone.calls.empty());
}

TEST_F(MonitorLoopTest, AReaderThatCannotBeOpenedGivesTheLowToneOnly)
{
    context.reader = ActiveReader{"NAME001", "Bench", SerialMode, "ttyMissing", "115200,n,8,1"};
    line.deviceExists = false;
    view.commandsEnabled = false; // as a refused start would leave it if it ran the clean-up
    loop.startOrStop();

    // Only the 300 Hz tone sounds: no running state is shown, and no data log file is created.
    EXPECT_EQ(tone.calls, (std::vector<RecordingTone::Call>{{300, 300, tone.calls.front().at}}));
    EXPECT_FALSE(loop.isRunning());
    EXPECT_TRUE(view.running.empty());
    EXPECT_FALSE(view.commandsEnabled) << "nothing was switched, so nothing is switched back";
    EXPECT_FALSE(QFile::exists(context.paths.dataLogFile));
}

TEST_F(MonitorLoopTest, ADataLogThatCannotBeOpenedSaysWhyAndClosesTheLinkAgain)
{
    const struct
    {
        const char *what;
        std::function<void(const QString &)> make;
        const char *reason;
    } cases[] = {
        {"not a database",
         [](const QString &path) {
             QFile garbage(path);
             ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
             // 4096 bytes of 'x' make a file that sqlite rejects as not a database.
             garbage.write(QByteArray(4096, 'x'));
         },
         "file is not a database"},
        {"without its table",
         [](const QString &path) {
             QProcess sqlite;
             // Uses the sqlite3 command-line tool to make a valid database without the RFIDIOData
             // table.
             sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("CREATE TABLE Other (x INTEGER);")});
             ASSERT_TRUE(sqlite.waitForFinished(10000));
             ASSERT_EQ(sqlite.exitCode(), 0);
         },
         "no such table: RFIDIOData"},
    };
    for (const auto &c : cases) {
        QFile::remove(context.paths.dataLogFile);
        c.make(context.paths.dataLogFile);
        view.messages.clear();
        view.running.clear();
        answer({kind1(kTank1, 25)});
        clickAt(pump.now() + 1000); // ends the run should one start
        loop.startOrStop();

        // The data log is checked before polling starts: the link closes, no start command is
        // sent, and the one message names the file and sqlite's reason.
        EXPECT_FALSE(loop.isRunning()) << c.what;
        EXPECT_EQ(line.livePorts(), 0) << c.what;
        EXPECT_EQ(startCommandsSent(), 0) << c.what;
        EXPECT_TRUE(view.running.empty()) << c.what;
        EXPECT_TRUE(view.commandsEnabled) << c.what;
        ASSERT_EQ(view.messages.size(), 1) << c.what;
        EXPECT_TRUE(view.messages[0].contains("cannot be written")) << qPrintable(view.messages[0]);
        EXPECT_TRUE(view.messages[0].contains(context.paths.dataLogFile)) << qPrintable(view.messages[0]);
        EXPECT_TRUE(view.messages[0].contains(QLatin1String(c.reason))) << qPrintable(view.messages[0]);
    }
}

// Another program holds a write transaction on the data log for a while:
// the loop goes on, says so, and logs every reading once the lock goes.
TEST_F(MonitorLoopTest, ALockedDataLogDelaysReadingsButLosesNone)
{
    DataLog(context.paths.dataLogFile).createIfMissing();
    SqliteDb other(context.paths.dataLogFile, SqliteDb::Mode::ReadWrite);
    // BEGIN IMMEDIATE takes the write lock, so the loop's inserts wait until the COMMIT at 600 ms.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    answer({kind1(kTank1, 25), kind2(kTank2)});
    qsizetype loggedWhileLocked = -1;
    pump.at(600, [&] {
        loggedWhileLocked = qsizetype(test::readLog(context.paths.dataLogFile).size());
        other.exec(QStringLiteral("COMMIT"));
    });
    clickAt(1000);
    loop.startOrStop();

    // Nothing is written while the lock is held. Afterwards the rows equal the beeps, so every
    // waiting reading was written.
    EXPECT_EQ(loggedWhileLocked, 0);
    const int accepted = tone.count(1000, 5);
    ASSERT_GT(accepted, 10);
    EXPECT_EQ(int(test::readLog(context.paths.dataLogFile).size()), accepted);
    ASSERT_GE(view.logStates.size(), 2);
    EXPECT_EQ(view.logStates.first(),
              QStringLiteral("Data log busy (another program is writing to it): 1 readings waiting"));
    EXPECT_EQ(view.logStates.last(), QString()) << "cleared once everything is written";
    EXPECT_TRUE(view.messages.isEmpty());
}

// As an ordinary user: root writes whatever the mode says.
TEST_F(MonitorLoopTest, AWriteProtectedDataLogStopsTheStartWithTheReason)
{
    DataLog(context.paths.dataLogFile).createIfMissing();
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto open =
        readable | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The file is made read-only for all, and the folder writable for all, so only the file's own
    // mode stops writing.
    ASSERT_TRUE(QFile::setPermissions(context.paths.dataLogFile, readable));
    // The folder stays writable; those above it (the test HOME included) let
    // the user through.
    ASSERT_TRUE(
        QFile::setPermissions(context.paths.dataFolder, open | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // Every parent folder up to the test home is made readable and enterable, so the unprivileged
    // user can reach the file.
    for (QDir dir(context.paths.dataFolder); dir.cdUp() && dir.absolutePath().startsWith(test::testHome());)
        ASSERT_TRUE(QFile::setPermissions(dir.absolutePath(), open));
    answer({kind1(kTank1, 25)});
    clickAt(1000); // ends the run should one start
    {
        // The start runs as an ordinary user only inside this scope.
        test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        loop.startOrStop();
    }
    EXPECT_EQ(view.messages,
              QStringList{dataLogUnwritableText(context.paths.dataLogFile, "the file is write-protected")});
    EXPECT_EQ(view.messages.first(), QStringLiteral("The data log ") + context.paths.dataLogFile
                                         + " cannot be written (the file is write-protected). Reading does not start.");
    EXPECT_FALSE(loop.isRunning());
    EXPECT_EQ(line.livePorts(), 0);
    EXPECT_EQ(startCommandsSent(), 0);
    // The existing log gains no rows.
    EXPECT_TRUE(test::readLog(context.paths.dataLogFile).empty());
}

TEST_F(MonitorLoopTest, EachStartRebuildsTheTagsFromTheSelection)
{
    answer({kind1(kTank1, 35.5)});
    clickAt(300);
    loop.startOrStop();
    ASSERT_NE(loop.chartWindow(kTank2), nullptr);

    // Second run: two entries for kTank2 that differ only in case become one tag, which keeps the
    // first name. Tank4 is dropped and kTank1 is kept.
    view.selected = {{"Tank2 first", kTank2.toLower()}, {"Tank2 again", kTank2}, {"Tank1", kTank1}};
    clickAt(pump.now() + 300);
    loop.startOrStop();
    ASSERT_EQ(loop.tags().size(), 2);
    EXPECT_EQ(loop.tags().at(0).name, "Tank2 first");
    EXPECT_EQ(loop.chartWindow(kTank4), nullptr);
    // Only the second run's two windows are alive; the first run's three were destroyed.
    EXPECT_EQ(view.windowsAlive, 2) << "the first run's windows are gone";
    EXPECT_EQ(loop.charts().chart(Quantity::Temperature).series().size(), 2u);

    // releaseTracks drops the tracks and the loop's window lookup but keeps the windows alive;
    // releaseAll destroys them.
    loop.releaseTracks();
    EXPECT_EQ(loop.chartWindow(kTank1), nullptr);
    EXPECT_EQ(view.windowsAlive, 2) << "Clear keeps the windows";
    EXPECT_TRUE(loop.charts().chart(Quantity::Temperature).series().empty());
    loop.releaseAll();
    EXPECT_EQ(view.windowsAlive, 0);
}

} // namespace
} // namespace plova
