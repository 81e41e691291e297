/*
 * Maps the oscillator's sines to allpass coefficients, then sends each channel through four
 * allpass stages in series and blends the result with the input.
 */
#include "Phaser.h"
#include "EffectsDetail.h"

#include <cmath>

namespace tarv
{

using namespace effects_detail;

void Phaser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

Phaser::Coefficients Phaser::coefficients (const std::array<double, 2>& sine) const noexcept
{
    Coefficients allpass;
    for (std::size_t c = 0; c < 2; ++c)
    {
        const double centreHz = 600.0 + 400.0 * sine[c];
        // At 48 kHz a sine of 1 gives 1000 Hz, t of about 0.0655 and a coefficient near -0.877.
        const auto t = static_cast<float> (std::tan (pi * centreHz / sampleRate));
        allpass[c] = (t - 1.0f) / (t + 1.0f);
    }
    return allpass;
}

void Phaser::process (std::array<float, 2>& frame, const Coefficients& allpass, float amount) noexcept
{
    // The two channels' stages interleaved.
    std::array<float, 2> u = frame;
    for (std::size_t m = 0; m < 4; ++m)
        for (std::size_t c = 0; c < 2; ++c)
        {
            float& state = stages[c][m];
            const float o = allpass[c] * u[c] + state;
            // Needs the stage's input, so u is overwritten only afterwards.
            state = u[c] - allpass[c] * o;
            u[c] = o;
        }
    // Amount 1 gives equal halves; at 0 the stages have still advanced.
    for (std::size_t c = 0; c < 2; ++c)
        frame[c] = frame[c] * (1.0f - 0.5f * amount) + 0.5f * amount * u[c];
}

} // namespace tarv
