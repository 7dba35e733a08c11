/*
 * Builds request and reply frames and reassembles received bytes into a reply checked by the same
 * rule. A frame is a start byte, the payload, two hex digits of the XOR of the start byte and
 * payload, then CR. ReplyAssembler keeps each byte twice: in a fixed buffer used for the check and
 * in m_text for the caller.
 */
#include "FrameCodec.h"

namespace plova {

namespace {

// half must be 0 to 15: 9 gives '9', 10 gives 'A', 15 gives 'F'.
char HexDigit(int half) { return char(half < 10 ? '0' + half : 'A' + (half - 10)); }

QByteArray Framed(char start, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    frame.append(start);
    frame.append(payload);
    // The check covers the start byte too: for SOH (0x01) and payload "A" (0x41) the XOR is 0x40,
    // appended as "40".
    frame.append(HexDigits(XorCheck(frame.constData(), int(frame.size()))));
    frame.append(kCr);
    return frame;
}

} // namespace

QByteArray HexDigits(uint8_t value)
{
    const char digits[2] = {HexDigit(value >> 4), HexDigit(value & 0x0F)};
    return QByteArray(digits, 2);
}

uint8_t XorCheck(const char *bytes, int count)
{
    uint8_t check = 0;
    for (int i = 0; i < count; ++i)
        check ^= uint8_t(bytes[i]);
    return check;
}

QByteArray BuildRequest(const QByteArray &command) { return Framed(kSoh, command); }

QByteArray BuildReply(const QByteArray &payload) { return Framed(kStx, payload); }

ReplyAssembler::ReplyAssembler() { m_text.reserve(kFrameBufferSize); }

void ReplyAssembler::Reset()
{
    m_length = 0;
    m_text.resize(0);
}

FeedResult ReplyAssembler::Feed(char byte)
{
    if (byte == kStx)
        Reset();
    m_text.append(byte);
    m_buffer[m_length++] = byte;
    // After 1024 bytes without a completed frame both copies are emptied and assembly starts over.
    if (m_length == kFrameBufferSize)
        Reset();
    // A CR completes a frame only when the buffer starts with STX; otherwise it is just stored.
    if (byte == kCr && m_buffer[0] == kStx)
        return CheckFrame();
    return FeedResult::NotComplete;
}

FeedResult ReplyAssembler::CheckFrame() const
{
    if (m_length < 4)
        return FeedResult::Invalid;
    // The last three bytes, two digits and CR, are left out of the XOR; the minimum frame of 4 is
    // STX, two digits, CR.
    const QByteArray expected = HexDigits(XorCheck(m_buffer, m_length - 3));
    const bool matches = m_buffer[m_length - 3] == expected[0] && m_buffer[m_length - 2] == expected[1];
    return matches ? FeedResult::Valid : FeedResult::Invalid;
}

} // namespace plova
