// Exchanges per second between a ReaderLink and plova-reader-sim (no reply
// delay), over loopback TCP and over a pty, as the reading loops run them:
// a 1 ms sleep, then one exchange. With the pacing delay at its floor, the
// pacing rules allow one 5 ms wait plus that 1 ms per exchange; "of_bound"
// is the rate as a share of that bound, "of_timers" as a share of the same
// two waits measured on this machine in the same run.
#include "link/QtPump.h"
#include "link/ReaderLink.h"
#include "settings/ActiveReader.h"
#include "support/ReaderSimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kLoopSleep = 1;
constexpr double kBoundPerSecond = 1000.0 / (plova::ReaderLink::kMinPacingDelay + kLoopSleep);

double g_timersPerSecond = 0;

// Rates over the timed loop, which the clock started just before.
double report(benchmark::State &state, const QElapsedTimer &clock)
{
    const double perSecond = double(state.iterations()) * 1e9 / double(std::max<qint64>(clock.nsecsElapsed(), 1));
    state.counters["per_second"] = perSecond;
    state.counters["of_bound"] = perSecond / kBoundPerSecond;
    if (g_timersPerSecond > 0)
        state.counters["of_timers"] = perSecond / g_timersPerSecond;
    return perSecond;
}

// The two waits alone, through the same pump.
void timers(benchmark::State &state)
{
    plova::QtPump pump;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        pump.sleep(kLoopSleep);
        pump.sleep(plova::ReaderLink::kMinPacingDelay);
        pump.runPending();
    }
    g_timersPerSecond = report(state, clock);
}

void exchanges(benchmark::State &state, const QStringList &simArguments, int linkMode)
{
    plova::test::ReaderSimProcess sim;
    if (!sim.start(simArguments)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    plova::ActiveReader reader;
    reader.name = QStringLiteral("Sim");
    reader.linkMode = linkMode;
    reader.address = linkMode == plova::TcpMode ? sim.tcpHost() : sim.ptyDevice();
    reader.parameter = linkMode == plova::TcpMode ? QString::number(sim.tcpPort()) : QStringLiteral("115200,n,8,1");

    plova::QtPump pump;
    plova::ReaderLink link(pump);
    if (!link.open(reader)) {
        state.SkipWithError("the link did not open");
        return;
    }
    // Bring the pacing delay down to its floor first, as a running loop does.
    for (int i = 0; i < 30; ++i)
        link.exchange("C");

    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        pump.sleep(kLoopSleep);
        if (!link.exchange("C"))
            ++failed;
    }
    report(state, clock);
    state.counters["failed"] = failed;
    state.counters["pacing_ms"] = link.pacingDelay();
}

void tcp(benchmark::State &state) { exchanges(state, {"--tcp", "127.0.0.1:0", "--tags", "4"}, plova::TcpMode); }

void pty(benchmark::State &state) { exchanges(state, {"--pty", "--tags", "4"}, plova::SerialMode); }

} // namespace

BENCHMARK(timers)->UseRealTime()->MinTime(3);
BENCHMARK(tcp)->UseRealTime()->MinTime(3);
BENCHMARK(pty)->UseRealTime()->MinTime(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("PLOVA_READER_SIM"))
        qputenv("PLOVA_READER_SIM", PLOVA_READER_SIM_PATH);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
