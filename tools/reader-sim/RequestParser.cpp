/*
 * Rebuilds request frames across feed calls in m_frame. SOH starts or restarts a frame, bytes
 * outside a frame are skipped, and at CR the payload between SOH and the check digits is kept only
 * if the check matches.
 */
#include "RequestParser.h"

#include "codec/FrameCodec.h"

namespace plova::sim {

namespace {

bool hasValidCheck(const QByteArray &frame)
{
    if (frame.size() < 4)
        return false;
    const QByteArray expected = hexDigits(xorCheck(frame.constData(), int(frame.size() - 3)));
    return frame.mid(frame.size() - 3, 2) == expected;
}

} // namespace

QList<QByteArray> RequestParser::feed(const QByteArray &bytes)
{
    QList<QByteArray> payloads;
    for (const char byte : bytes) {
        if (byte == kSoh)
            m_frame.clear();
        else if (m_frame.isEmpty())
            continue;
        m_frame.append(byte);
        if (byte == kCr) {
            if (hasValidCheck(m_frame))
                payloads.append(m_frame.mid(1, m_frame.size() - 4));
            m_frame.clear();
        } else if (m_frame.size() >= kFrameBufferSize) {
            m_frame.clear();
        }
    }
    return payloads;
}

} // namespace plova::sim
