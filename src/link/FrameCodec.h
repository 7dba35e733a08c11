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
QByteArray HexDigits(uint8_t value);

// Exclusive-or of the first count bytes, starting from 0.
uint8_t XorCheck(const char *bytes, int count);

// SOH + command + check digits + CR.
QByteArray BuildRequest(const QByteArray &command);

enum class FeedResult { NotComplete, Valid, Invalid };

// Turns received bytes into one checked reply frame: STX restarts it, CR on a
// buffer that starts with STX completes it.
class ReplyAssembler
{
public:
    void Reset();
    FeedResult Feed(char byte);

    // STX to CR inclusive once a frame is complete.
    const QByteArray &Text() const { return m_text; }
    int Length() const { return m_length; }

private:
    char m_buffer[kFrameBufferSize] = {};
    int m_length = 0;
    QByteArray m_text;
};

} // namespace plova
