#pragma once

#include "platform/Tone.h"

#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>

class QAudioSink;

namespace plova {

// Plays the tone through the default audio output without waiting for it to
// end; a new tone cuts the one still playing. Without an output device it is
// silent.
class AudioTone : public QObject, public Tone
{
    Q_OBJECT
public:
    explicit AudioTone(QObject *parent = nullptr);
    ~AudioTone() override;

    void play(int frequencyHz, int durationMs) override;

private:
    bool ensureSink();

    QAudioSink *m_sink = nullptr;
    bool m_deviceChecked = false;
    QAudioFormat m_format;
    QByteArray m_samples;
    QBuffer m_buffer;
};

// PCM frames of a sine of the given frequency and length at half volume, the
// same in every channel, in any of the sample formats of QAudioFormat.
// Empty for an invalid format, frequency or length.
QByteArray sineSamples(const QAudioFormat &format, int frequencyHz, int durationMs);

} // namespace plova
