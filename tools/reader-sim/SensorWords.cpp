/*
 * Encodes temperatures and humidity as the reader's 16-bit sensor words and renders words and
 * bytes as uppercase hex text; the humidity count is found by solving the quadratic conversion for
 * the count.
 */
#include "SensorWords.h"

#include "codec/FrameCodec.h"

#include <algorithm>
#include <cmath>

namespace plova::sim {

namespace {

constexpr int kHumidityCountMax = 0x0FFF;

double humidityOfCount(int count) { return 0.0405 * count - 0.0000028 * double(count) * count - 4; }

} // namespace

uint16_t thirtySecondWord(double celsius)
{
    // Negative steps wrap into 14 bits: 25.5 degrees gives 816 (0x0330), and -1 degree gives -32 +
    // 0x4000 = 0x3FE0.
    const long steps = std::clamp(std::lround(celsius * 32), -0x2000L, 0x1FFFL);
    return uint16_t(steps < 0 ? steps + 0x4000 : steps);
}

uint16_t pairTemperatureWord(double celsius)
{
    const long count = std::clamp(std::lround((celsius + 40) * 100), 0L, 0x3FFFL);
    return uint16_t(0x8000 | count);
}

uint16_t pairHumidityWord(double percent)
{
    // The conversion rises over the whole 12-bit range, so the lower root of
    // the quadratic is the count; its neighbours settle the rounding.
    const double a = 0.0000028, b = -0.0405, c = 4 + percent;
    const double discriminant = b * b - 4 * a * c;
    const double root = discriminant < 0 ? kHumidityCountMax : (-b - std::sqrt(discriminant)) / (2 * a);
    int best = std::clamp(int(std::floor(root)), 0, kHumidityCountMax);
    const int next = std::min(best + 1, kHumidityCountMax);
    // humidityOfCount is the forward conversion; for example, count 1000 gives 40.5 - 2.8 - 4 =
    // 33.7 %. Of the floor of the root and the count above it, the one nearer the target wins.
    if (std::abs(humidityOfCount(next) - percent) < std::abs(humidityOfCount(best) - percent))
        best = next;
    return uint16_t(best);
}

uint16_t unreadableWord(double celsius) { return uint16_t(0x4000 | (thirtySecondWord(celsius) & 0x3FFF)); }

QByteArray wordText(uint16_t word) { return hexDigits(uint8_t(word >> 8)) + hexDigits(uint8_t(word & 0xFF)); }

QByteArray byteText(int value) { return hexDigits(uint8_t(std::clamp(value, 0, 255))); }

} // namespace plova::sim
