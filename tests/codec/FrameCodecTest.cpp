/*
 * Tests the frame codec: uppercase hex check digits, framing of requests and replies, and
 * ReplyAssembler. The assembler takes a stream one byte at a time and reports each complete frame
 * as valid or invalid. feedAll records the assembler's text and length at every completion. The
 * parameterised cases then fix exactly which completions must appear around noise, bad checks and
 * the length limit.
 */
#include "codec/FrameCodec.h"

#include <gtest/gtest.h>

#include <vector>

namespace plova {
namespace {

// Lets frames with control bytes be written as a list of numbers.
QByteArray bytes(std::initializer_list<uint8_t> values)
{
    QByteArray bytes;
    for (uint8_t v : values)
        bytes.append(char(v));
    return bytes;
}

TEST(FrameCodec, HexDigitsAreUppercaseHighHalfFirst)
{
    const struct
    {
        uint8_t value;
        const char *digits;
    } cases[] = {
        {0xA5, "A5"}, {0x3C, "3C"}, {0x00, "00"}, {0xFF, "FF"}, {0x0A, "0A"}, {0x90, "90"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hexDigits(c.value), QByteArray(c.digits)) << int(c.value);
}

TEST(FrameCodec, RequestFramesCarryTheCheckOfSohAndPayload)
{
    EXPECT_EQ(buildRequest("A0"), bytes({0x01, 0x41, 0x30, 0x37, 0x30, 0x0D}));
    EXPECT_EQ(buildRequest("C"), bytes({0x01, 0x43, 0x34, 0x32, 0x0D}));
    EXPECT_EQ(buildRequest(""), bytes({0x01, 0x30, 0x31, 0x0D}));
}

TEST(FrameCodec, ReplyFrameOfEmptyPayloadChecksTheStxAlone)
{
    EXPECT_EQ(buildReply(""), bytes({0x02, 0x30, 0x32, 0x0D}));
}

struct Completion
{
    FeedResult result;
    QByteArray text;
    int length;
};

// Every complete frame the assembler reports while the bytes go in.
std::vector<Completion> feedAll(ReplyAssembler &assembler, const QByteArray &bytes)
{
    std::vector<Completion> completions;
    for (char byte : bytes) {
        const FeedResult result = assembler.feed(byte);
        // Every byte that does not end a frame yields NotComplete, so only completions are kept,
        // each with the text as it stands at that moment.
        if (result != FeedResult::NotComplete)
            completions.push_back({result, assembler.text(), assembler.length()});
    }
    return completions;
}

QByteArray withLowercaseCheck(QByteArray frame)
{
    // A frame ends with two check digits and then CR, so the digits start three bytes from the
    // end.
    const int at = int(frame.size()) - 3;
    frame.replace(at, 2, frame.mid(at, 2).toLower());
    return frame;
}

QByteArray withWrongCheck(QByteArray frame)
{
    // Flips the last check digit between '0' and '1', or sets it to '0'. The frame keeps its
    // shape, but its check no longer matches.
    frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
    return frame;
}

struct FeedCase
{
    const char *name;
    QByteArray bytes;
    std::vector<FeedResult> results;
    QByteArray lastText; // text after the last completion
};

class FeedCases : public ::testing::TestWithParam<FeedCase>
{};

TEST_P(FeedCases, ReportExactlyTheseFrames)
{
    const FeedCase &c = GetParam();
    ReplyAssembler assembler;
    const std::vector<Completion> completions = feedAll(assembler, c.bytes);
    ASSERT_EQ(completions.size(), c.results.size());
    for (size_t i = 0; i < completions.size(); ++i)
        EXPECT_EQ(completions[i].result, c.results[i]) << "frame " << i;
    if (!completions.empty() && completions.back().result == FeedResult::Valid) {
        EXPECT_EQ(completions.back().text, c.lastText);
        EXPECT_EQ(completions.back().length, c.lastText.size());
    }
}

const QByteArray kReply = buildReply("0E00400000000001AA87CFE0320");
const QByteArray kLetterCheckReply = buildReply("X"); // check 5A

// Case names become test names. A 1019-byte payload makes a 1023-byte frame, the longest accepted.
// At 1020 the frame is reported invalid, and at 1025 it is not reported at all. After 1500 bytes
// the next frame is still found. Bytes after a frame up to the next CR are reported as an invalid
// frame, while CR-ended noise with no start byte is not reported.
INSTANTIATE_TEST_SUITE_P(
    ReplyAssembler, FeedCases,
    ::testing::Values(
        FeedCase{"EmptyPayload", buildReply(""), {FeedResult::Valid}, buildReply("")},
        FeedCase{"Report", kReply, {FeedResult::Valid}, kReply},
        FeedCase{"NoiseAndCrBeforeStx",
                 "zz\r\x01"
                 "17\r"
                     + kReply,
                 {FeedResult::Valid},
                 kReply},
        FeedCase{"CrWithoutStx", "abc\rdef\r", {}, {}},
        FeedCase{"LetterCheckDigit", kLetterCheckReply, {FeedResult::Valid}, kLetterCheckReply},
        FeedCase{"LowercaseCheckDigit", withLowercaseCheck(kLetterCheckReply), {FeedResult::Invalid}, {}},
        FeedCase{"StxThenCr", QByteArray("\x02\r"), {FeedResult::Invalid}, {}},
        FeedCase{"InvalidThenValid", withWrongCheck(kReply) + kReply, {FeedResult::Invalid, FeedResult::Valid}, kReply},
        FeedCase{"TailAfterFrameIsCheckedWithIt",
                 kReply + "12\r" + kReply,
                 {FeedResult::Valid, FeedResult::Invalid, FeedResult::Valid},
                 kReply},
        FeedCase{"Longest", buildReply(QByteArray(1019, 'A')), {FeedResult::Valid}, buildReply(QByteArray(1019, 'A'))},
        FeedCase{"OneByteTooLong", buildReply(QByteArray(1020, 'A')), {FeedResult::Invalid}, {}},
        FeedCase{"FarTooLong", buildReply(QByteArray(1025, 'A')), {}, {}},
        FeedCase{"ValidAfterTooLong", buildReply(QByteArray(1500, 'A')) + kReply, {FeedResult::Valid}, kReply}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyAssembler, FramePositionsMatchTheText)
{
    ReplyAssembler assembler;
    ASSERT_EQ(feedAll(assembler, kReply).size(), 1u);
    const QByteArray &text = assembler.text();
    // 31 = STX + 27 payload bytes + 2 check digits + CR.
    ASSERT_EQ(assembler.length(), 31);
    EXPECT_EQ(text.at(0), kStx);
    EXPECT_EQ(text.mid(1, 27), QByteArray("0E00400000000001AA87CFE0320"));
    // The check covers the first 28 bytes, STX and payload together.
    EXPECT_EQ(text.mid(28, 2), hexDigits(xorCheck(text.constData(), 28)));
    EXPECT_EQ(text.at(assembler.length() - 1), kCr);
}

TEST(ReplyAssembler, ResetForgetsTheLastFrame)
{
    ReplyAssembler assembler;
    feedAll(assembler, kReply);
    assembler.reset();
    EXPECT_EQ(assembler.length(), 0);
    EXPECT_TRUE(assembler.text().isEmpty());
    // With the last frame forgotten, a lone CR has no STX before it and completes nothing.
    EXPECT_EQ(feedAll(assembler, "\r").size(), 0u);
}

TEST(ReplyAssembler, TextNeverOutgrowsTheBuffer)
{
    // One stream never starts a frame and the other starts one that never ends. Neither may let
    // the text reach the buffer size, and length must match the text at every byte.
    for (const QByteArray &stream : {QByteArray(5000, 'N'), "\x02" + QByteArray(5000, 'N')}) {
        ReplyAssembler assembler;
        int longest = 0;
        for (char byte : stream) {
            assembler.feed(byte);
            longest = std::max(longest, int(assembler.text().size()));
            ASSERT_EQ(assembler.text().size(), assembler.length());
        }
        EXPECT_LT(longest, kFrameBufferSize);
    }
}

} // namespace
} // namespace plova
