// Reader bytes in any order and amount: the assembler must keep its text in
// step with its length and within its buffer, and every frame it completes
// must decode without harm.
#include "FrameCodec.h"
#include "TagReport.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void DecodeFrame(const plova::ReplyAssembler &assembler, plova::FeedResult result)
{
    const QByteArray &text = assembler.Text();
    if (result == plova::FeedResult::Valid) {
        Require(text.size() >= 4 && text.front() == plova::kStx && text.back() == plova::kCr);
        if (const auto report = plova::DecodeTagReport(text, assembler.Length())) {
            Require(report->Kind >= 0 && report->Kind <= 3);
            if (report->Di.size() == 2)
                plova::StatusText(plova::HexValue(report->Di).value_or(0));
        }
    }
    // A length that does not match the text must not read past it either.
    for (int length : {22, 27, 28, 31, 35})
        plova::DecodeTagReport(text, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    plova::ReplyAssembler assembler;
    for (size_t i = 0; i < size; ++i) {
        const plova::FeedResult result = assembler.Feed(char(data[i]));
        Require(assembler.Text().size() == assembler.Length());
        Require(assembler.Length() < plova::kFrameBufferSize);
        if (result != plova::FeedResult::NotComplete)
            DecodeFrame(assembler, result);
    }
    return 0;
}
