// What one accepted reading costs the monitoring loop after its exchange:
// decoding, the grid row, the data log row, the live charts, the tag's chart
// window and the events that follow (one pass of the event loop), in the
// real main window, offscreen, with every tag of the grid selected.
//
// The loop paces its exchanges at 5 ms at best, so "of_floor" is the cost
// of a reading as a share of those 5 ms (goal: below 0.05 with 1000 tags
// and 500 records). LongRun reads 100,000 times and compares its first and
// last 10,000 readings: the cost must stay flat.
//
// Memory: retainedHeap reads through the same loop and reports the heap
// (malloc's bytes in use) that each reading leaves behind: at 1000 tags, at
// most 32 bytes a reading; at 20 tags past every tag chart's 10,000-point
// cap, no growth once the caps are reached. tagChartsAtCap fills 1000 tag
// chart models to their caps (ten million readings) and reports their heap.
// malloc's per-thread cache keeps a few kilobytes of freed blocks that its
// statistics count as in use; GLIBC_TUNABLES=glibc.malloc.tcache_count=0
// turns it off for exact heap figures.
#include "codec/FrameCodec.h"
#include "link/QtPump.h"
#include "monitor/TagChart.h"
#include "platform/Tone.h"
#include "registry/TagRegistry.h"
#include "settings/AppContext.h"
#include "settings/IniFile.h"
#include "settings/TagLimitStore.h"
#include "support/FakePump.h"
#include "support/FakeReaderLine.h"
#include "support/ReaderSimProcess.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowMonitor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

using namespace plova;

constexpr double kPacingFloorNs = 5e6;

// What the program holds on the heap now, in bytes.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Counts the readings it would sound.
class SilentTone : public Tone
{
public:
    void play(int, int durationMs) override { readings += durationMs == MonitorLoop::kReadingToneMs; }
    int readings = 0;
};

QByteArray tagUid(int index) { return "E00402" + QByteArray::number(index, 16).toUpper().rightJustified(10, '0'); }

// Kind 2 reports within the default limits: 21 to 29 degrees, 45 to 55 %.
std::vector<QByteArray> makeReplies(int tags, int count)
{
    std::vector<QByteArray> replies;
    for (int i = 0; i < count; ++i) {
        const int temperature = 6100 + (i * 37) % 800; // (T + 40) * 100
        const int humidity = 1300 + (i * 53) % 300;    // about 48 to 58 %
        const QByteArray words = QByteArray::number(0x8000 | temperature, 16).toUpper()
                                 + QByteArray::number(humidity, 16).toUpper().rightJustified(4, '0');
        replies.push_back(buildReply("C" + tagUid(i % tags) + "B4C8FF" + words));
    }
    return replies;
}

// A main window with `tags` registered and selected tags, its loop running
// on a virtual pump against an in-memory reader. run() starts the loop and
// calls body inside one of its passes; the loop stops when body returns.
class RunningLoop
{
public:
    // ownLimits: each tag gets limits of its own, the same as the bars', so
    // that the alarms stay the same and only the cost of judging by them differs.
    RunningLoop(int tags, int maxRecords, bool ownLimits = false)
    {
        context.paths = AppPaths::under(m_documents.path());
        QDir().mkpath(context.paths.dataFolder);
        context.monitor.maxRecordCount = maxRecords;
        context.tone = &m_tone;
        QList<TagEntry> entries;
        for (int i = 0; i < tags; ++i)
            entries.append(TagEntry{QStringLiteral("Tag%1").arg(i), QString::fromLatin1(tagUid(i))});
        const IniFile settings(context.paths.settingsFile);
        TagRegistry(settings).save(entries, entries.first(), 0, "NAME001");
        if (ownLimits) {
            const TagLimits same = *TagLimits::parse(QStringLiteral("20,30,40,60,0"));
            for (const TagEntry &entry : entries)
                TagLimitStore(settings).set(entry.uid, same);
        }
        // The window loads the reader from the settings when it shows.
        settings.writeString("MAIN", "READER", "NAME001,Bench,1,127.0.0.1,4001,0,0,0");

        m_line.answerRequests([](const QByteArray &) { return buildReply("0I0000000000000000"); });
        window = std::make_unique<MainWindow>(context);
        auto installed = std::make_unique<MainWindowMonitor>(*window, m_line.ports(), &m_pump);
        monitor = installed.get();
        window->setMonitor(std::move(installed));
        window->show();
        // FormShow puts the record bar's value back into the settings.
        context.monitor.maxRecordCount = maxRecords;
        for (int row = 0; row < window->tags().rowCount(); ++row)
            window->tags().setSelected(row, true);
    }

    void run(const std::function<void()> &body)
    {
        if (!context.reader.isSet())
            qFatal("no reader: the run would stop at a message box");
        m_pump.at(m_pump.now() + 1000, [this, body] {
            body();
            monitor->startOrStop();
        });
        monitor->startOrStop();
    }

    AppContext context;
    std::unique_ptr<MainWindow> window;
    MainWindowMonitor *monitor = nullptr;

private:
    QTemporaryDir m_documents;
    SilentTone m_tone;
    test::FakePump m_pump;
    test::FakeReaderLine m_line{m_pump};
};

void reading(benchmark::State &state)
{
    const int tags = int(state.range(0));
    RunningLoop loop(tags, int(state.range(1)));
    const std::vector<QByteArray> replies = makeReplies(tags, 4096);
    QtPump events;
    std::size_t next = 0;
    QElapsedTimer clock;
    loop.run([&] {
        // What the start left for the event loop is the start's cost.
        events.runPending();
        clock.start();
        for (auto _ : state) {
            const QByteArray &reply = replies[next++ % replies.size()];
            loop.monitor->loop().handleReply(reply);
            events.runPending();
        }
    });
    const double perReadingNs =
        double(clock.nsecsElapsed()) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["us_per_reading"] = perReadingNs / 1000;
    state.counters["of_floor"] = perReadingNs / kPacingFloorNs;
    if (loop.monitor->loop().charts().count(Quantity::Temperature) > loop.context.monitor.maxRecordCount)
        state.SkipWithError("the charts hold more points than the max record count");
}

// The per-reading cost at 1000 tags with limits of their own against the same
// without, measured in turns in the same run (best of each).
void ownLimits(benchmark::State &state)
{
    constexpr int kTags = 1000;
    constexpr int kReadings = 20000;
    const std::vector<QByteArray> replies = makeReplies(kTags, 4096);
    QtPump events;
    double bestNs[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (auto _ : state)
        for (const bool own : {false, true}) {
            RunningLoop loop(kTags, 100, own);
            loop.run([&] {
                events.runPending();
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < kReadings; ++i) {
                    loop.monitor->loop().handleReply(replies[std::size_t(i) % replies.size()]);
                    events.runPending();
                }
                bestNs[own] = std::min(bestNs[own], double(clock.nsecsElapsed()) / kReadings);
            });
        }
    state.counters["us_without"] = bestNs[0] / 1000;
    state.counters["us_with"] = bestNs[1] / 1000;
    state.counters["ratio"] = bestNs[1] / bestNs[0];
}

void longRun(benchmark::State &state)
{
    constexpr int kReadings = 100000;
    constexpr int kChunk = 10000;
    RunningLoop loop(1000, 500);
    const std::vector<QByteArray> replies = makeReplies(1000, 4096);
    QtPump events;
    std::vector<double> chunkNs;
    for (auto _ : state) {
        loop.run([&] {
            events.runPending();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kReadings; ++i) {
                const QByteArray &reply = replies[std::size_t(i) % replies.size()];
                loop.monitor->loop().handleReply(reply);
                events.runPending();
                if ((i + 1) % kChunk == 0)
                    chunkNs.push_back(double(clock.nsecsElapsed()) / kChunk);
                if ((i + 1) % kChunk == 0)
                    clock.restart();
            }
        });
    }
    if (chunkNs.size() < 2)
        return;
    std::string chunks;
    for (double ns : chunkNs)
        chunks += std::to_string(int(ns / 1000)) + " ";
    state.SetLabel("us per reading by 10k: " + chunks);
    state.counters["first_10k_us"] = chunkNs.front() / 1000;
    state.counters["last_10k_us"] = chunkNs.back() / 1000;
    state.counters["last_over_first"] = chunkNs.back() / chunkNs.front();
    state.counters["of_floor"] = *std::max_element(chunkNs.begin(), chunkNs.end()) / kPacingFloorNs;
}

// Kind 2 reports as above, except that tags 0 to 9 swing between 31 and 25
// degrees from one of their readings to the next: one reading in a hundred
// raises or clears a limit.
std::vector<QByteArray> makeSwingingReplies(int tags, int count)
{
    std::vector<QByteArray> replies = makeReplies(tags, count);
    for (int i = 0; i < count; ++i) {
        if (i % tags >= 10)
            continue;
        const int temperature = (i / tags) % 2 == 0 ? 7100 : 6500; // 31 or 25 degrees
        replies[std::size_t(i)] = buildReply("C" + tagUid(i % tags) + "B4C8FF"
                                             + QByteArray::number(0x8000 | temperature, 16).toUpper() + "05DC");
    }
    return replies;
}

// The alarm journal's share of a reading: the same replies read by two
// loops of 1000 tags, one with alarm events on and one with them off, in
// turns; "on_over_off" compares their median costs (goal: at most 1.1).
void journal(benchmark::State &state)
{
    constexpr int kTags = 1000;
    constexpr int kRounds = 7;
    constexpr int kPerRound = 20000;
    RunningLoop on(kTags, 500);
    RunningLoop off(kTags, 500);
    off.monitor->loop().setAlarmEvents(false);
    const std::vector<QByteArray> replies = makeSwingingReplies(kTags, 4000);
    QtPump events;
    std::vector<double> onNs, offNs;
    const auto measure = [&](RunningLoop &loop, std::vector<double> *into) {
        loop.run([&] {
            events.runPending();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kPerRound; ++i) {
                const QByteArray &reply = replies[std::size_t(i) % replies.size()];
                loop.monitor->loop().handleReply(reply);
                events.runPending();
            }
            if (into)
                into->push_back(double(clock.nsecsElapsed()) / kPerRound);
        });
    };
    for (auto _ : state) {
        // A first round each builds the windows of the swinging tags.
        measure(on, nullptr);
        measure(off, nullptr);
        for (int round = 0; round < kRounds; ++round) {
            measure(on, &onNs);
            measure(off, &offNs);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["on_us"] = median(onNs) / 1000;
    state.counters["off_us"] = median(offNs) / 1000;
    state.counters["on_over_off"] = median(onNs) / median(offNs);
}

// A start and a stop at once: building the tag chart windows and lines.
void startStop(benchmark::State &state)
{
    const int tags = int(state.range(0));
    RunningLoop loop(tags, 100);
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        loop.run([] {});
    state.counters["us_per_tag"] = double(clock.nsecsElapsed()) / 1000 / double(tags) / double(state.iterations());
}

// The process's CPU time in nanoseconds, every thread together.
double cpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// The window's loop against the simulator over loopback TCP, read until
// `readings` readings have reached the window; with its reading side in the
// window's own waits (inPlace, the loop's shape before it had a thread) or on
// its thread. Gives the process's CPU time and the wall time, in ns.
std::pair<double, double> readFromSimulator(bool inPlace, int tags, int readings)
{
    test::ReaderSimProcess sim;
    QStringList arguments{"--tcp", "127.0.0.1:0", "--extra", "0"};
    QList<TagEntry> entries;
    for (int i = 0; i < tags; ++i) {
        const QString uid = QString::fromLatin1(tagUid(i));
        entries.append(TagEntry{QStringLiteral("Tag%1").arg(i), uid});
        arguments << "--tag" << QStringLiteral("uid=%1 name=Tag%2 kind=2 t=25 h=50").arg(uid).arg(i);
    }
    if (!sim.start(arguments))
        qFatal("the simulator does not start");
    QTemporaryDir documents;
    AppContext context;
    context.paths = AppPaths::under(documents.path());
    QDir().mkpath(context.paths.dataFolder);
    SilentTone tone;
    context.tone = &tone;
    const IniFile settings(context.paths.settingsFile);
    TagRegistry(settings).save(entries, entries.first(), 0, "NAME001");
    settings.writeString("MAIN", "READER", QStringLiteral("NAME001,Sim,1,127.0.0.1,%1,0,0,0").arg(sim.tcpPort()));

    QtPump pump;
    MainWindow window(context);
    auto installed = inPlace ? std::make_unique<MainWindowMonitor>(window, qtLinkPorts(), &pump)
                             : std::make_unique<MainWindowMonitor>(window);
    MainWindowMonitor *monitor = installed.get();
    window.setMonitor(std::move(installed));
    window.show();
    for (int row = 0; row < window.tags().rowCount(); ++row)
        window.tags().setSelected(row, true);

    QTimer stop;
    stop.setInterval(5);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (tone.readings >= readings && monitor->loop().isRunning())
            window.btnReadClick();
    });
    stop.start();
    const double cpuStart = cpuNs();
    QElapsedTimer wall;
    wall.start();
    window.btnReadClick();
    // Seldom, so that the wait costs the thread's run next to nothing.
    while (monitor->isRunning())
        pump.sleep(50);
    const double cpu = cpuNs() - cpuStart;
    const double elapsed = double(wall.nsecsElapsed());
    const double perReading = double(std::max(tone.readings, 1));
    return {cpu / perReading, elapsed / perReading};
}

// The loop with its reading side on its own thread against the loop in the
// window's waits, in turn in one run: CPU time and wall time per reading.
// Goal: thread_over_in_place at most 1.05 for the CPU time.
void loopThread(benchmark::State &state)
{
    if (!test::ReaderSimProcess::available()) {
        state.SkipWithError("set PLOVA_READER_SIM to the simulator");
        return;
    }
    const int tags = int(state.range(0));
    constexpr int kReadings = 3000;
    std::vector<double> inPlaceCpu, threadCpu, inPlaceWall, threadWall;
    for (auto _ : state) {
        for (const bool inPlace : {true, false}) {
            const auto [cpu, wall] = readFromSimulator(inPlace, tags, kReadings);
            (inPlace ? inPlaceCpu : threadCpu).push_back(cpu);
            (inPlace ? inPlaceWall : threadWall).push_back(wall);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["in_place_cpu_us"] = median(inPlaceCpu) / 1000;
    state.counters["thread_cpu_us"] = median(threadCpu) / 1000;
    state.counters["thread_over_in_place"] = median(threadCpu) / median(inPlaceCpu);
    state.counters["in_place_wall_us"] = median(inPlaceWall) / 1000;
    state.counters["thread_wall_us"] = median(threadWall) / 1000;
}

// range(0) tags, range(1) readings, range(2) max record count.
void retainedHeap(benchmark::State &state)
{
    const int tags = int(state.range(0));
    const int readings = int(state.range(1));
    RunningLoop loop(tags, int(state.range(2)));
    const std::vector<QByteArray> replies = makeReplies(tags, 4096);
    QtPump events;
    // The heap at the start, once every tag chart holds its cap of points
    // (when the run gets there), halfway from there to the end, and at the
    // end: growth that goes on past the caps shows in both halves, a cache
    // filling up only in the first.
    const int capsReached = tags * int(TagChart::kMaxPoints);
    const int halfwayAfterCaps = capsReached + (readings - capsReached) / 2;
    double start = 0, atCaps = 0, halfway = 0, end = 0;
    for (auto _ : state) {
        loop.run([&] {
            events.runPending();
            start = heapInUse();
            for (int i = 0; i < readings; ++i) {
                const QByteArray &reply = replies[std::size_t(i) % replies.size()];
                loop.monitor->loop().handleReply(reply);
                events.runPending();
                if (i + 1 == capsReached)
                    atCaps = heapInUse();
                if (i + 1 == halfwayAfterCaps)
                    halfway = heapInUse();
            }
            end = heapInUse();
        });
    }
    state.counters["bytes_per_reading"] = (end - start) / readings;
    if (readings > capsReached) {
        state.counters["growth_after_caps_bytes"] = end - atCaps;
        state.counters["growth_after_caps_per_reading"] = (end - atCaps) / (readings - capsReached);
        state.counters["growth_second_half_bytes"] = end - halfway;
    }
    state.counters["heap_mb"] = end / 1e6;
}

// 1000 tag chart models read in turn, one every 5 ms give or take 5 ms (so
// each tag every five seconds, with jitter), their values wandering by
// hundredths, until every line is at its cap: ten million readings.
// heap_mb is what the models hold.
void tagChartsAtCap(benchmark::State &state)
{
    constexpr int kTags = 1000;
    MonitorSettings settings;
    settings.maxRecordCount = 500;
    std::mt19937 random(17);
    std::uniform_int_distribution<int> jitter(-50, 50), wander(-20, 20);
    for (auto _ : state) {
        const double before = heapInUse();
        std::vector<std::unique_ptr<TagChart>> charts;
        for (int tag = 0; tag < kTags; ++tag) {
            charts.push_back(
                std::make_unique<TagChart>(QStringLiteral("Tag%1").arg(tag), QString::fromLatin1(tagUid(tag))));
            charts.back()->prepareForLoop(settings);
        }
        qint64 msecs = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        std::vector<int> temperature(kTags, 2500), humidity(kTags, 5000);
        for (int round = 0; round < int(TagChart::kMaxPoints); ++round) {
            for (int tag = 0; tag < kTags; ++tag) {
                msecs += 5 + jitter(random) / 10;
                temperature[std::size_t(tag)] += wander(random);
                humidity[std::size_t(tag)] += wander(random);
                TagChartReading reading;
                reading.uid = QString::fromLatin1(tagUid(tag));
                reading.temperature = temperature[std::size_t(tag)] / 100.0;
                reading.humidity = humidity[std::size_t(tag)] / 100.0;
                reading.humidityText = QStringLiteral("50.00%"); // only its presence is kept
                reading.temperatureExtremes = Extremes{reading.temperature, reading.temperature};
                reading.humidityExtremes = Extremes{reading.humidity, reading.humidity};
                reading.name = QStringLiteral("Tag");
                reading.now = Moment{msecs, QStringLiteral("2026/01/01"), QStringLiteral("00:00:00")};
                charts[std::size_t(tag)]->addReading(reading, settings);
            }
        }
        state.counters["heap_mb"] = (heapInUse() - before) / 1e6;
        state.counters["bytes_per_point"] = (heapInUse() - before) / (double(kTags) * TagChart::kMaxPoints);
    }
}

BENCHMARK(reading)->ArgsProduct({{1, 100, 1000}, {100, 500}})->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(longRun)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ownLimits)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(journal)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(loopThread)->Arg(100)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(startStop)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(retainedHeap)
    ->Args({1000, 200000, 100})
    ->Args({1000, 200000, 500})
    ->Args({20, 250000, 500})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(tagChartsAtCap)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
