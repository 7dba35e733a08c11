// Reader bytes in any order and amount: the assembler must keep its text in
// step with its length and within its buffer, and every frame it completes
// must decode without harm.
#include "codec/FrameCodec.h"
#include "protocol/TagReport.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeFrame(const plova::ReplyAssembler &assembler, plova::FeedResult result)
{
    const QByteArray &text = assembler.text();
    if (result == plova::FeedResult::Valid) {
        require(text.size() >= 4 && text.front() == plova::kStx && text.back() == plova::kCr);
        if (const auto report = plova::decodeTagReport(text, assembler.length())) {
            require(report->Kind >= 0 && report->Kind <= 3);
            if (report->Di.size() == 2)
                plova::statusText(plova::hexValue(report->Di).value_or(0));
        }
    }
    // A length that does not match the text must not read past it either.
    for (int length : {22, 27, 28, 31, 35})
        plova::decodeTagReport(text, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    plova::ReplyAssembler assembler;
    for (size_t i = 0; i < size; ++i) {
        const plova::FeedResult result = assembler.feed(char(data[i]));
        require(assembler.text().size() == assembler.length());
        require(assembler.length() < plova::kFrameBufferSize);
        if (result != plova::FeedResult::NotComplete)
            decodeFrame(assembler, result);
    }
    return 0;
}
