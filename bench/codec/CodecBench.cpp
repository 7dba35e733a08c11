// Cost of turning one 35-byte two-word report into a TagReport, against a
// plain pass over the same bytes (the check alone) measured in the same run.
#include "codec/FrameCodec.h"
#include "protocol/TagReport.h"

#include <benchmark/benchmark.h>

namespace {

// Built once, outside every timed loop, so each benchmark below measures only its own work on the
// same bytes.
const QByteArray kReport = plova::buildReply("0E00400000000001AA87CFE996405DC");

void checkOnly(benchmark::State &state)
{
    // The baseline: one check over the whole report, which the other benchmarks' times can be set
    // against.
    for (auto _ : state)
        benchmark::DoNotOptimize(plova::xorCheck(kReport.constData(), int(kReport.size())));
    state.SetBytesProcessed(state.iterations() * kReport.size());
}

void feed(benchmark::State &state)
{
    plova::ReplyAssembler assembler;
    for (auto _ : state) {
        // Resetting starts each pass at the report's first byte, so every iteration assembles one
        // whole report instead of continuing the last.
        assembler.reset();
        plova::FeedResult result = plova::FeedResult::NotComplete;
        for (char byte : kReport)
            result = assembler.feed(byte);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * kReport.size());
}

void decode(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plova::decodeTagReport(kReport));
}

void feedAndDecode(benchmark::State &state)
{
    plova::ReplyAssembler assembler;
    for (auto _ : state) {
        assembler.reset();
        for (char byte : kReport) {
            // The decode runs only when the assembler reports a complete valid reply, so each
            // iteration counts as one report in SetItemsProcessed.
            if (assembler.feed(byte) == plova::FeedResult::Valid)
                benchmark::DoNotOptimize(plova::decodeTagReport(assembler.text()));
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(checkOnly);
BENCHMARK(feed);
BENCHMARK(decode);
BENCHMARK(feedAndDecode);
BENCHMARK_MAIN();
