#pragma once

namespace plova {

// An audible signal of a given frequency and length. Never fails: without a
// sound device it is silent.
class Tone
{
public:
    virtual ~Tone() = default;
    virtual void play(int frequencyHz, int durationMs) = 0;
};

} // namespace plova
