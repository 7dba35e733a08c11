/*
 * Checks the tag discovery helpers. hearTag turns a checked reply frame into a HeardTag, and the
 * cases expect it to accept only hexadecimal reports whose frame is 31 or 35 characters long.
 * DiscoveryFilter decides which heard tags pass an RSSI floor and an optional key condition.
 * discoveredTagName gives numbered names to newly found tags. Frames are built here with the
 * codec's own check digits, so hearTag sees a properly checked reply.
 */
#include "monitor/TagDiscovery.h"
#include "codec/FrameCodec.h"

#include <gtest/gtest.h>

namespace plova {
namespace {

// A checked reply frame around payload; the payload starts at position 2.
QByteArray replyFrame(const QByteArray &payload)
{
    // The check is computed over the STX and the payload together, then added as hex digits and
    // closed by a CR. A 27-character payload therefore becomes a 31-character frame (1 + 27 + 2 +
    // 1).
    QByteArray frame = QByteArray(1, kStx) + payload;
    frame += hexDigits(xorCheck(frame.constData(), int(frame.size())));
    frame += kCr;
    return frame;
}

// Every accepted case carries this UID, so the test compares against it instead of keeping a UID
// field in each case.
constexpr char kUid[] = "0123456789ABCDEF";

// The heard field says whether hearTag should return a tag at all; the other fields are checked
// only when it does.
struct HearCase
{
    const char *what;
    QByteArray payload;
    bool heard;
    int rssi, lqi, status;
    const char *t1;
    const char *t2;
};

class HearTagTest : public ::testing::TestWithParam<HearCase>
{};

TEST_P(HearTagTest, TakesOnlyHexadecimalReportsOf31And35Characters)
{
    const HearCase &c = GetParam();
    const QByteArray reply = replyFrame(c.payload);
    const std::optional<HeardTag> tag = hearTag(reply);
    // The frame length is printed on failure because acceptance depends on it.
    ASSERT_EQ(tag.has_value(), c.heard) << c.what << ", length " << reply.size();
    if (!c.heard)
        return;
    EXPECT_EQ(tag->uid, QString::fromLatin1(kUid));
    EXPECT_EQ(tag->rssi, c.rssi);
    EXPECT_EQ(tag->lqi, c.lqi);
    EXPECT_EQ(tag->status, c.status);
    EXPECT_EQ(tag->t1, QString::fromUtf8(c.t1));
    EXPECT_EQ(tag->t2, QString::fromUtf8(c.t2));
}

// Seventeen characters: the filler 0, then the UID. One word adds 10 characters (RSSI, LQI,
// status, word), giving a 27-character payload and a 31-character frame; two words add 14, giving
// 35.
const QByteArray kHead = QByteArray("0") + kUid;

// In the first case, 64, 50 and FE read as RSSI 100, LQI 80 and status 0xFE, and word 0320 shows
// as 25.00 with "-" for the missing second word. Each rejected case differs from an accepted one
// either by frame length (27, 28, 22 or 32 characters) or by a single non-hexadecimal character in
// a word, the RSSI or the status.
INSTANTIATE_TEST_SUITE_P(
    Replies, HearTagTest,
    ::testing::Values(
        HearCase{"single word", kHead + "6450FE0320", true, 100, 80, 0xFE, "25.00", "-"},
        HearCase{"sensor pair", kHead + "63107F996405DC", true, 99, 16, 0x7F, "25.00", "50.45%"},
        HearCase{"two temperatures", kHead + "FF00F003200280", true, 255, 0, 0xF0, "25.00", "20.00"},
        HearCase{"pattern 01 shows raw words", kHead + "0A0BFF4320ABCD", true, 10, 11, 0xFF, "0x4320", "0xABCD"},
        HearCase{"pattern 11 shows raw words", kHead + "0A0BFFC0001234", true, 10, 11, 0xFF, "0xC000", "0x1234"},
        HearCase{"report without words (27)", kHead + "6450FE", false, 0, 0, 0, "", ""},
        HearCase{"key report (28)", QByteArray("0K") + kUid + "6450FE", false, 0, 0, 0, "", ""},
        HearCase{"acknowledgement (22)", "0I0000000000000000", false, 0, 0, 0, "", ""},
        HearCase{"32 characters", kHead + "6450FE03200", false, 0, 0, 0, "", ""},
        HearCase{"word not hexadecimal", kHead + "6450FE03G0", false, 0, 0, 0, "", ""},
        HearCase{"RSSI not hexadecimal", kHead + "6Z50FE0320", false, 0, 0, 0, "", ""},
        HearCase{"status not hexadecimal", kHead + "6450F_0320", false, 0, 0, 0, "", ""}),
    [](const ::testing::TestParamInfo<HearCase> &info) { return "case" + std::to_string(info.index); });

TEST(DiscoveryFilterTest, RssiAtLeastTheFilterAndKeyPressedWhenAsked)
{
    // A tag passes when its RSSI is at least minRssi: 99 fails against 100, while 100 passes. With
    // keyOnly set, statuses 0xFE and 0x7E pass and 0xFF and 0x01 fail, whatever the RSSI.
    struct Case
    {
        int minRssi;
        bool keyOnly;
        int rssi;
        int status;
        bool passes;
    } const cases[] = {
        {100, false, 99, 0xFF, false}, {100, false, 100, 0xFF, true}, {0, false, 0, 0xFF, true},
        {0, true, 200, 0xFF, false},   {0, true, 200, 0xFE, true},    {0, true, 200, 0x01, false},
        {255, true, 255, 0x7E, true},
    };
    for (const Case &c : cases) {
        HeardTag tag;
        tag.rssi = c.rssi;
        tag.status = c.status;
        EXPECT_EQ((DiscoveryFilter{c.minRssi, c.keyOnly}.passes(tag)), c.passes)
            << "min " << c.minRssi << " key " << c.keyOnly << " rssi " << c.rssi << " status " << c.status;
    }
}

// The number is zero-padded to four digits; 1000 already fills all four.
TEST(DiscoveredTagNameTest, FourDigitsWithLeadingZeros)
{
    EXPECT_EQ(discoveredTagName(1), QStringLiteral("Tag0001"));
    EXPECT_EQ(discoveredTagName(6), QStringLiteral("Tag0006"));
    EXPECT_EQ(discoveredTagName(1000), QStringLiteral("Tag1000"));
}

} // namespace
} // namespace plova
