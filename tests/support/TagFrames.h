#pragma once

// Reply frames of tag reports as a reader sends them, for tests that script
// a reader. Header-only: the tests that use it link the frame codec.

#include "codec/FrameCodec.h"

#include <QByteArray>
#include <cmath>

namespace plova::test {

inline QByteArray hex4(int value) { return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0'); }

// A word of 1/32 degrees.
inline QByteArray degreeWord(double degrees)
{
    int value = int(std::lround(degrees * 32));
    return hex4(value < 0 ? value + 0x4000 : value);
}

inline QByteArray report(const QByteArray &uid, const QByteArray &words)
{
    return buildReply("C" + uid + "B4C8FF" + words);
}
inline QByteArray kind1(const QByteArray &uid, double degrees) { return report(uid, degreeWord(degrees)); }
// 25 degrees and 50.45 %.
inline QByteArray kind2(const QByteArray &uid)
{
    return report(uid, "9964"
                       "05DC");
}
inline QByteArray kind3(const QByteArray &uid, double degrees)
{
    return report(uid, degreeWord(degrees) + degreeWord(20));
}
inline const QByteArray kAcknowledgement = buildReply("0I0000000000000000");

} // namespace plova::test
