#pragma once

#include "engine/Effects.h"

#include <array>
#include <cmath>
#include <vector>

namespace effects_test
{
constexpr double rate = 48000.0;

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

    void settle() { effects.settleControls(); }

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
