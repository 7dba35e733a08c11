#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace plova {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kCr = 0x0D;
constexpr int kFrameBufferSize = 1024;

// Two uppercase hexadecimal characters, high half first.
QByteArray hexDigits(uint8_t value);

// Exclusive-or of the first count bytes, starting from 0.
uint8_t xorCheck(const char *bytes, int count);

// SOH + command + check digits + CR.
QByteArray buildRequest(const QByteArray &command);

// STX + payload + check digits + CR: what a reader sends back.
QByteArray buildReply(const QByteArray &payload);

enum class FeedResult { NotComplete, Valid, Invalid };

// Turns received bytes into one checked reply frame: STX restarts it, CR on a
// buffer that starts with STX completes it.
class ReplyAssembler
{
public:
    ReplyAssembler();

    void reset();
    FeedResult feed(char byte);

    // STX to CR inclusive once a frame is complete. It holds the same bytes
    // as the buffer and starts over with it, so a reader that streams bytes
    // without STX cannot make it grow.
    const QByteArray &text() const { return m_text; }
    int length() const { return m_length; }

private:
    FeedResult checkFrame() const;

    char m_buffer[kFrameBufferSize] = {};
    int m_length = 0;
    QByteArray m_text;
};

} // namespace plova
