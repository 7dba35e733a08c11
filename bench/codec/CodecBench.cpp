// Cost of turning one 35-byte two-word report into a TagReport, against a
// plain pass over the same bytes (the check alone) measured in the same run.
#include "FrameCodec.h"
#include "TagReport.h"

#include <benchmark/benchmark.h>

namespace {

const QByteArray kReport = plova::BuildReply("0E00400000000001AA87CFE996405DC");

void CheckOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plova::XorCheck(kReport.constData(), int(kReport.size())));
    state.SetBytesProcessed(state.iterations() * kReport.size());
}

void Feed(benchmark::State &state)
{
    plova::ReplyAssembler assembler;
    for (auto _ : state) {
        assembler.Reset();
        plova::FeedResult result = plova::FeedResult::NotComplete;
        for (char byte : kReport)
            result = assembler.Feed(byte);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * kReport.size());
}

void Decode(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plova::DecodeTagReport(kReport, int(kReport.size())));
}

void FeedAndDecode(benchmark::State &state)
{
    plova::ReplyAssembler assembler;
    for (auto _ : state) {
        assembler.Reset();
        for (char byte : kReport) {
            if (assembler.Feed(byte) == plova::FeedResult::Valid)
                benchmark::DoNotOptimize(plova::DecodeTagReport(assembler.Text(), assembler.Length()));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(CheckOnly);
BENCHMARK(Feed);
BENCHMARK(Decode);
BENCHMARK(FeedAndDecode);
BENCHMARK_MAIN();
