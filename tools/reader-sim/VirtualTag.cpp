/*
 * Produces one tag's transmissions and lays them out as reply payloads. transmit scatters rssi and
 * lqi around their configured centres, builds the status byte from battery, start flag, sensor
 * flag and key state, and encodes one or two sensor words depending on the kind. Every random draw
 * comes from the tag's own generator seeded at construction, so its values depend only on that
 * seed and the order of calls. The three payload methods only concatenate the marks, the uid and
 * the hex fields of one transmission.
 */
#include "VirtualTag.h"

#include "SensorWords.h"

#include <algorithm>

namespace plova::sim {

namespace {

// Position 2 of a reply is never read; these mark what the reply is.
constexpr char kReportMark = 'D';
constexpr char kKeyMark = 'K';
constexpr char kKeySecond = 'S';

constexpr int kRssiSwing = 12;
constexpr int kLqiSwing = 20;
constexpr int kLongestPress = 3;
constexpr double kSensorFlagRate = 0.02;

// bounded(2 * swing + 1) gives 0..2*swing, so centre 180 with swing 12 yields 168..192, clamped to
// a byte.
int around(int centre, int swing, QRandomGenerator &rng)
{
    return std::clamp(centre - swing + int(rng.bounded(2 * swing + 1)), 0, 255);
}

} // namespace

VirtualTag::VirtualTag(const TagSetup &setup, quint32 seed)
    : m_setup(setup),
      m_rng(seed)
{
}

int VirtualTag::statusByte()
{
    // A press lasts one to three reports: a new press sets m_pressedFor to 0, 1 or 2 further
    // reports.
    bool pressed = m_pressedFor > 0;
    if (pressed)
        --m_pressedFor;
    else if (m_rng.generateDouble() < m_setup.keyRate) {
        pressed = true;
        m_pressedFor = int(m_rng.bounded(kLongestPress));
    }
    const bool sensorFlag = m_rng.generateDouble() < kSensorFlagRate;
    // Only the first status byte after construction or restart() carries the start flag.
    const bool startFlag = !m_started;
    m_started = true;
    // Bits 0, 1 and 3 report by being 0; bit 2 is unused and stays set.
    return (std::clamp(m_setup.battery, 0, 15) << 4) | (startFlag ? 0 : 0x08) | 0x04 | (sensorFlag ? 0 : 0x02)
           | (pressed ? 0 : 0x01);
}

Transmission VirtualTag::transmit(double seconds)
{
    Transmission t;
    t.rssi = byteText(around(m_setup.rssi, kRssiSwing, m_rng));
    t.lqi = byteText(around(m_setup.lqi, kLqiSwing, m_rng));
    t.di = byteText(statusByte());
    // The first profile steps on every transmission, kind 0 included, so a drift keeps moving even
    // when its value goes out as an unreadable word.
    const double first = m_setup.temperature.next(seconds, m_rng);
    switch (m_setup.kind) {
    case 1:
        t.word1 = wordText(thirtySecondWord(first));
        break;
    case 2:
        t.word1 = wordText(pairTemperatureWord(first));
        t.word2 = wordText(pairHumidityWord(m_setup.second.next(seconds, m_rng)));
        break;
    case 3:
        t.word1 = wordText(thirtySecondWord(first));
        t.word2 = wordText(thirtySecondWord(m_setup.second.next(seconds, m_rng)));
        break;
    // Kind 0, and any other kind not listed above, sends an unreadable first word and a readable
    // second one.
    default:
        t.word1 = wordText(unreadableWord(first));
        t.word2 = wordText(thirtySecondWord(m_setup.second.next(seconds, m_rng)));
        break;
    }
    return t;
}

QByteArray VirtualTag::reportPayload(const Transmission &t) const
{
    return kReportMark + m_setup.uid + t.rssi + t.lqi + t.di + t.word1 + t.word2;
}

QByteArray VirtualTag::plainPayload(const Transmission &t) const
{
    return kReportMark + m_setup.uid + t.rssi + t.lqi + t.di;
}

QByteArray VirtualTag::keyPayload(const Transmission &t) const
{
    // Two mark characters take the place of the single report mark, making the key payload one
    // character longer than the plain one.
    return QByteArray(1, kKeyMark) + kKeySecond + m_setup.uid + t.rssi + t.lqi + t.di;
}

} // namespace plova::sim
