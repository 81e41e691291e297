#pragma once

#include "engine/Effects.h"
#include "support/EffectsProbe.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace effects_test
{
constexpr double rate = 48000.0;

/** Bit for bit equality: -0 is not +0, and a NaN equals only the same NaN. */
template <typename T>
bool sameBits (T a, T b)
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

/** Drive, chorus, phaser, delay, room and resonance all at 1, with a 6 s
    room; the filter's cutoff and mode, the room's tone and the tempo are
    left to the caller. */
inline tarv::Settings everyEffectAtFull()
{
    tarv::Settings s;
    s.drive = 1.0f;
    s.chorus = 1.0f;
    s.phaser = 1.0f;
    s.delay = 1.0f;
    s.roomMix = 1.0f;
    s.resonance = 1.0f;
    s.roomTime = 6.0f;
    return s;
}

/** Every effect at full behind a resonant high-pass at 800 Hz, into a
    bright room: every line and state of the chain fills. */
inline tarv::Settings everythingOn()
{
    auto s = everyEffectAtFull();
    s.cutoffHz = 800.0f;
    s.filterMode = 1;
    s.roomTone = 1.0f;
    return s;
}

/** Every effect at full, the cutoff just under 20 kHz, the darkest room
    and the fastest tempo. */
inline tarv::Settings everythingAtTheTop()
{
    auto s = everyEffectAtFull();
    s.cutoffHz = 19999.0f;
    s.roomTone = 0.0f;
    s.bpm = 300.0;
    return s;
}

/** The room alone, fully wet; the other effects are off and the filter open. */
inline tarv::Settings roomOnly()
{
    tarv::Settings s;
    s.roomMix = 1.0f;
    return s;
}

inline tarv::Settings roomOnly (float tone)
{
    auto s = roomOnly();
    s.roomTone = tone;
    return s;
}

/** A prepared chain driven by one Settings record. settle() jumps the
    smoothed controls to their targets so that a test can look at one
    stage without the 10 ms glide in the way. */
struct Chain
{
    explicit Chain (const tarv::Settings& s = {}, double sampleRate = rate) : settings (s)
    {
        effects.prepare (sampleRate);
        effects.beginBlock (settings);
    }

    void apply (const tarv::Settings& s)
    {
        settings = s;
        effects.beginBlock (settings);
    }

    void settle() { tarv::test::EffectsProbe::settleControls (effects); }

    std::array<float, 2> step (float left, float right)
    {
        std::array<float, 2> frame { left, right };
        effects.process (frame);
        return frame;
    }

    tarv::Settings settings;
    tarv::Effects effects;
};

/** RMS of one channel of a sine through the chain, over the second half of
    the run so that the filter has settled. */
inline double sineGain (Chain& chain, double frequency, int frames)
{
    const double sampleRate = chain.effects.sampleRate();
    double inSum = 0.0, outSum = 0.0;
    for (int n = 0; n < frames; ++n)
    {
        const auto x = static_cast<float> (std::sin (6.283185307179586 * frequency * n / sampleRate));
        const auto y = chain.step (x, x)[0];
        if (n >= frames / 2)
        {
            inSum += static_cast<double> (x) * x;
            outSum += static_cast<double> (y) * y;
        }
    }
    return std::sqrt (outSum / inSum);
}

inline double decibels (double gain) { return 20.0 * std::log10 (gain); }

using Frames = std::vector<std::array<float, 2>>;

/** The chain's answer to a single sample on the left input at frame 0. */
inline Frames impulseResponse (Chain& chain, int frames, float leftImpulse = 1.0f)
{
    Frames out;
    for (int n = 0; n < frames; ++n)
        out.push_back (chain.step (n == 0 ? leftImpulse : 0.0f, 0.0f));
    return out;
}

/** The first frame at or after from whose channel is not exactly zero, or -1. */
inline int firstNonZero (const Frames& out, std::size_t channel, int from)
{
    for (auto n = static_cast<std::size_t> (from); n < out.size(); ++n)
        if (out[n][channel] != 0.0f)
            return static_cast<int> (n);
    return -1;
}
} // namespace effects_test
