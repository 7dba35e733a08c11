/*
 * Builds and checks framed messages: a start byte, the payload, the XOR of start byte and payload
 * as two uppercase hex characters, then CR. ReplyAssembler takes received bytes one at a time into
 * a fixed buffer and a text copy, restarting on STX and judging the frame on CR.
 */
#include "codec/FrameCodec.h"

namespace plova {

namespace {

char hexDigit(int half) { return char(half < 10 ? '0' + half : 'A' + (half - 10)); }

QByteArray framed(char start, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    frame.append(start);
    frame.append(payload);
    // The check covers the start byte and payload: STX (0x02) with payload "A" (0x41) gives 0x43,
    // sent as "43".
    frame.append(hexDigits(xorCheck(frame.constData(), int(frame.size()))));
    frame.append(kCr);
    return frame;
}

} // namespace

QByteArray hexDigits(uint8_t value)
{
    const char digits[2] = {hexDigit(value >> 4), hexDigit(value & 0x0F)};
    return QByteArray(digits, 2);
}

uint8_t xorCheck(const char *bytes, int count)
{
    uint8_t check = 0;
    for (int i = 0; i < count; ++i)
        check ^= uint8_t(bytes[i]);
    return check;
}

QByteArray buildRequest(const QByteArray &command) { return framed(kSoh, command); }

QByteArray buildReply(const QByteArray &payload) { return framed(kStx, payload); }

ReplyAssembler::ReplyAssembler() { m_text.reserve(kFrameBufferSize); }

void ReplyAssembler::reset()
{
    m_length = 0;
    m_text.resize(0);
}

FeedResult ReplyAssembler::feed(char byte)
{
    if (byte == kStx)
        reset();
    m_text.append(byte);
    m_buffer[m_length++] = byte;
    // A full buffer drops the partial frame, so m_length never goes past the buffer's 1024 bytes.
    if (m_length == kFrameBufferSize)
        reset();
    if (byte == kCr && m_buffer[0] == kStx)
        return checkFrame();
    return FeedResult::NotComplete;
}

FeedResult ReplyAssembler::checkFrame() const
{
    if (m_length < 4)
        return FeedResult::Invalid;
    // The last three bytes, the two check digits and CR, are left out of the XOR.
    const QByteArray expected = hexDigits(xorCheck(m_buffer, m_length - 3));
    const bool matches = m_buffer[m_length - 3] == expected[0] && m_buffer[m_length - 2] == expected[1];
    return matches ? FeedResult::Valid : FeedResult::Invalid;
}

} // namespace plova
