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
        if (const auto report = plova::decodeTagReport(text)) {
            require(report->kind >= 0 && report->kind <= 3);
            if (report->di.size() == 2)
                plova::statusText(plova::hexValue(report->di).value_or(0));
        }
    }
    // Whatever bytes a reply of each known length holds, they decode without harm.
    for (int length : {22, 27, 28, 31, 35}) {
        const QByteArray cut = text.left(length);
        plova::decodeTagReport(cut);
        if (const auto uid = plova::readingReportUid(cut))
            require(uid->size() == 16);
    }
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
