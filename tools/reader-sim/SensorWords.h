#pragma once

#include <QByteArray>
#include <cstdint>

namespace plova::sim {

// The reader's sensor words, the inverse of the program's conversions,
// each rounded to the nearest step the word can carry and clamped to its range.

// 1/32 degree, bit 13 as sign: -256.00 .. 255.97.
uint16_t thirtySecondWord(double celsius);
// Word 1 of a temperature/humidity pair: top bits 10, 14-bit count of 0.01 degree above -40.
uint16_t pairTemperatureWord(double celsius);
// Word 2 of the pair: the 12-bit humidity count whose conversion is nearest to `percent`.
uint16_t pairHumidityWord(double percent);
// A two-word report with top bits 01, which carries no reading.
uint16_t unreadableWord(double celsius);

// Four uppercase hexadecimal digits.
QByteArray wordText(uint16_t word);
// Two uppercase hexadecimal digits.
QByteArray byteText(int value);

} // namespace plova::sim
