#pragma once

#include "EffectsDetail.h"
#include "Maths.h"

#include <array>
#include <cmath>

namespace tarv
{

/** Phaser: four first-order allpasses (a + z^-1) / (1 + a z^-1) per
    channel, their centre swept 200..1000 Hz by the oscillator, mixed in
    at up to 50 %. */
class Phaser
{
public:
    /** The allpass states, per channel and stage. */
    using State = std::array<std::array<float, 4>, 2>;
    using Coefficients = std::array<float, 2>;

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() noexcept { stages = State {}; }

    /** Each channel's allpass coefficient for the oscillator's sine; it
        depends on no sample, so it can be worked out ahead of the frame. */
    Coefficients coefficients (const std::array<double, 2>& sine) const noexcept;

    /** One stereo frame in place. */
    void process (std::array<float, 2>& frame, const Coefficients& allpass, float amount) noexcept;

    const State& state() const noexcept { return stages; }
    void restore (const State& saved) noexcept { stages = saved; }

private:
    double sampleRate = 48000.0;
    State stages {};
};

// Defined here so that the chain's frame loop inlines them.
inline Phaser::Coefficients Phaser::coefficients (const std::array<double, 2>& sine) const noexcept
{
    maths::Pair angle;
    for (std::size_t c = 0; c < 2; ++c)
    {
        const double centreHz = 600.0 + 400.0 * sine[c];
        angle[c] = effects_detail::pi * centreHz / sampleRate;
    }
    const auto tangent = maths::tan (angle); // both channels side by side
    Coefficients allpass;
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto t = static_cast<float> (tangent[c]);
        allpass[c] = (t - 1.0f) / (t + 1.0f);
    }
    return allpass;
}

inline void Phaser::process (std::array<float, 2>& frame, const Coefficients& allpass, float amount) noexcept
{
    // The two channels' stages interleaved.
    std::array<float, 2> u = frame;
    for (std::size_t m = 0; m < 4; ++m)
        for (std::size_t c = 0; c < 2; ++c)
        {
            float& state = stages[c][m];
            const float o = allpass[c] * u[c] + state;
            state = u[c] - allpass[c] * o;
            u[c] = o;
        }
    for (std::size_t c = 0; c < 2; ++c)
        frame[c] = frame[c] * (1.0f - 0.5f * amount) + 0.5f * amount * u[c];
}

} // namespace tarv
