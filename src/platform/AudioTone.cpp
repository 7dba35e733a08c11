/*
 * Plays beeps by building a sine in the output device's preferred format and feeding it from an
 * in-memory buffer to one QAudioSink. The sink and format are found on the first play and then
 * kept. Each play stops the sink and swaps the buffer's bytes, so only the latest tone sounds.
 */
#include "platform/AudioTone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace plova {

namespace {

template<typename T>
void store(char *at, T sample)
{
    std::memcpy(at, &sample, sizeof sample);
}

void storeSample(char *at, QAudioFormat::SampleFormat format, double level)
{
    switch (format) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit is centred on 127.5: level 0.5 gives 191, and level -0.5 gives 64.
        store<quint8>(at, quint8(std::lround(127.5 + level * 127.5)));
        break;
    case QAudioFormat::Int16:
        store<qint16>(at, qint16(std::lround(level * std::numeric_limits<qint16>::max())));
        break;
    case QAudioFormat::Int32:
        store<qint32>(at, qint32(std::lround(level * std::numeric_limits<qint32>::max())));
        break;
    case QAudioFormat::Float:
        store<float>(at, float(level));
        break;
    default:
        break;
    }
}

} // namespace

QByteArray sineSamples(const QAudioFormat &format, int frequencyHz, int durationMs)
{
    if (!format.isValid() || format.sampleFormat() == QAudioFormat::Unknown || frequencyHz <= 0 || durationMs <= 0)
        return QByteArray();
    // The integer division truncates: 44100 Hz for 5 ms gives 220 frames, not 220.5.
    const qint64 frames = qint64(format.sampleRate()) * durationMs / 1000;
    const int bytesPerSample = format.bytesPerSample();
    const int channels = format.channelCount();
    QByteArray samples(frames * format.bytesPerFrame(), Qt::Uninitialized);
    char *out = samples.data();
    for (qint64 frame = 0; frame < frames; ++frame) {
        // The phase is computed from the frame index rather than summed, so rounding does not
        // drift over long tones.
        const double phase = 2 * std::numbers::pi * frequencyHz * double(frame) / format.sampleRate();
        const double level = 0.5 * std::sin(phase);
        for (int channel = 0; channel < channels; ++channel, out += bytesPerSample)
            storeSample(out, format.sampleFormat(), level);
    }
    return samples;
}

AudioTone::AudioTone(QObject *parent)
    : QObject(parent)
{
}

AudioTone::~AudioTone()
{
    if (m_sink)
        m_sink->stop();
}

bool AudioTone::ensureSink()
{
    // A failed lookup is not retried, so a device that appears later stays unused by this object.
    if (m_sink || m_deviceChecked)
        return m_sink != nullptr;
    // Looked up once: asking the media backend for every 5 ms beep would cost
    // more than the beep.
    m_deviceChecked = true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    m_format = device.preferredFormat();
    if (!m_format.isValid())
        return false;
    m_sink = new QAudioSink(device, m_format, this);
    return true;
}

void AudioTone::play(int frequencyHz, int durationMs)
{
    if (!ensureSink())
        return;
    const QByteArray samples = sineSamples(m_format, frequencyHz, durationMs);
    if (samples.isEmpty())
        return;
    // The buffer wraps m_samples, so playback stops and the buffer closes before those bytes are
    // replaced.
    m_sink->stop();
    m_buffer.close();
    m_samples = samples;
    m_buffer.setBuffer(&m_samples);
    if (m_buffer.open(QIODevice::ReadOnly))
        m_sink->start(&m_buffer);
}

} // namespace plova
