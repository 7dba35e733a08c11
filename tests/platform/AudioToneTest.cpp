/*
 * Tests sineSamples, which renders a tone into raw bytes for a given QAudioFormat, and
 * AudioTone::play. The sample bytes are read back through QAudioFormat's own normalisation, so one
 * check covers 8-bit, 16-bit and 32-bit integer samples as well as float. Frequency is judged by
 * counting sign changes and loudness by the extreme levels; play is only required to return.
 */
#include "platform/AudioTone.h"

#include <QAudioFormat>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace plova;

namespace {

QAudioFormat makeFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

// The first channel of every frame, as a level from -1 to 1.
std::vector<double> firstChannel(const QByteArray &samples, const QAudioFormat &format)
{
    // Steps one whole frame at a time and stops before a partial frame, reading only the first
    // channel of each frame.
    std::vector<double> levels;
    for (qsizetype at = 0; at + format.bytesPerFrame() <= samples.size(); at += format.bytesPerFrame())
        levels.push_back(format.normalizedSampleValue(samples.constData() + at));
    return levels;
}

// A sine wave crosses zero twice per period, so the count is twice the number of periods.
int signChanges(const std::vector<double> &levels)
{
    int changes = 0;
    for (size_t i = 1; i < levels.size(); ++i)
        changes += (levels[i - 1] < 0) != (levels[i] < 0);
    return changes;
}

TEST(SineSamplesTest, GivesTheFrequencyAndLengthInEverySampleFormat)
{
    const QAudioFormat formats[] = {
        makeFormat(8000, 1, QAudioFormat::Int16),
        makeFormat(44100, 2, QAudioFormat::Float),
        makeFormat(48000, 2, QAudioFormat::Int32),
        makeFormat(22050, 1, QAudioFormat::UInt8),
    };
    for (const QAudioFormat &format : formats) {
        SCOPED_TRACE(format.sampleRate());
        const QByteArray samples = sineSamples(format, 1000, 300);
        // Checks 300 ms worth of frames. At 8000 Hz that is 8000 * 3 / 10 = 2400 frames, or 4800
        // bytes at 2 bytes per mono Int16 frame.
        ASSERT_EQ(samples.size(), format.sampleRate() * 3 / 10 * format.bytesPerFrame());
        const std::vector<double> levels = firstChannel(samples, format);
        // 300 periods cross zero twice each.
        EXPECT_NEAR(signChanges(levels), 600, 2);
        // Peaks near ±0.5 show the tone is written at half of full scale in every format.
        const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
        EXPECT_NEAR(*high, 0.5, 0.02);
        EXPECT_NEAR(*low, -0.5, 0.02);
        if (format.channelCount() == 2) {
            // In stereo, the left and right samples of frame 5 must be byte-identical, because
            // both channels carry the same tone.
            const int size = format.bytesPerSample();
            EXPECT_EQ(std::memcmp(samples.constData() + 5 * 2 * size, samples.constData() + 5 * 2 * size + size, size),
                      0);
        }
    }
}

TEST(SineSamplesTest, NothingForInvalidInput)
{
    const QAudioFormat format = makeFormat(8000, 1, QAudioFormat::Int16);
    // A zero frequency, a zero length, negative values and a default-constructed format each give
    // no bytes.
    EXPECT_TRUE(sineSamples(format, 0, 300).isEmpty());
    EXPECT_TRUE(sineSamples(format, 1000, 0).isEmpty());
    EXPECT_TRUE(sineSamples(format, -5, -5).isEmpty());
    EXPECT_TRUE(sineSamples(QAudioFormat(), 1000, 300).isEmpty());
}

TEST(AudioToneTest, PlayingReturnsAndNeverFailsWhateverTheDevice)
{
    // The test machine may have no sound device; either way play() must
    // return at once, also for a tone cut short by the next one.
    AudioTone tone;
    tone.play(1000, 300);
    tone.play(1000, 5);
    tone.play(300, 300);
    tone.play(0, 0);
    SUCCEED();
}

} // namespace
