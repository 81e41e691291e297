#pragma once

#include "EffectsDetail.h"
#include "Maths.h"

#include <array>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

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
    void process (std::array<float, 2>& frame, const Coefficients& allpass, float amount) noexcept
    {
        process (&frame, 1, &allpass, amount);
    }

    /** A run of stereo frames in place with coefficients each, as that many
        calls of the above. */
    void process (std::array<float, 2>* frames, int numFrames, const Coefficients* allpass, float amount) noexcept;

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

inline void Phaser::process (std::array<float, 2>* frames, int numFrames, const Coefficients* allpass,
                             float amount) noexcept
{
    // The two channels side by side in lanes 0 and 1 of SSE registers; each
    // stage's pair of states comes to those lanes from the stored layout and
    // stays in a register over the run.
    using effects_detail::pairInLanes;
    const __m128 left = _mm_loadu_ps (stages[0].data());
    const __m128 right = _mm_loadu_ps (stages[1].data());
    const __m128 firstTwo = _mm_unpacklo_ps (left, right);  // stage 0 in lanes 0-1, stage 1 in 2-3
    const __m128 secondTwo = _mm_unpackhi_ps (left, right); // stages 2 and 3
    __m128 state[4] = { firstTwo, _mm_movehl_ps (firstTwo, firstTwo), secondTwo, _mm_movehl_ps (secondTwo, secondTwo) };

    const __m128 dry = _mm_set1_ps (1.0f - 0.5f * amount);
    const __m128 wet = _mm_set1_ps (0.5f * amount);
    for (int i = 0; i < numFrames; ++i)
    {
        const __m128 in = pairInLanes (frames[i]);
        const __m128 a = pairInLanes (allpass[i]);
        __m128 u = in;
        for (auto& s : state)
        {
            const __m128 o = _mm_add_ps (_mm_mul_ps (a, u), s);
            s = _mm_sub_ps (u, _mm_mul_ps (a, o));
            u = o;
        }
        const __m128 out = _mm_add_ps (_mm_mul_ps (in, dry), _mm_mul_ps (wet, u));
        std::memcpy (frames[i].data(), &out, sizeof (frames[i]));
    }

    const __m128 nextFirstTwo = _mm_movelh_ps (state[0], state[1]);
    const __m128 nextSecondTwo = _mm_movelh_ps (state[2], state[3]);
    _mm_storeu_ps (stages[0].data(), _mm_shuffle_ps (nextFirstTwo, nextSecondTwo, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (stages[1].data(), _mm_shuffle_ps (nextFirstTwo, nextSecondTwo, _MM_SHUFFLE (3, 1, 3, 1)));
}

} // namespace tarv
