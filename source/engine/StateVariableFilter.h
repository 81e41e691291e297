#pragma once

#include "EffectsDetail.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <emmintrin.h>

namespace tarv
{

/** The chain's 12 dB filter: a trapezoidal (zero-delay-feedback)
    state-variable filter per channel with a prewarped cutoff, whose
    low-pass, high-pass and band-pass outputs are crossfaded by the mode
    weights. The low-pass opens into a plain wire over the top 500 Hz. */
class StateVariableFilter
{
public:
    /** The two integrators of each channel. */
    struct State
    {
        std::array<double, 2> band {};
        std::array<double, 2> low {};
    };

    /** Weights of the low-pass, high-pass and band-pass responses. */
    using ModeMix = std::array<float, 3>;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** One stereo frame in place. */
    void process (std::array<float, 2>& frame, float cutoff, float resonance, const ModeMix& mix) noexcept;

    const State& state() const noexcept { return integrators; }
    void restore (const State& saved) noexcept { integrators = saved; }

private:
    struct Coefficients
    {
        double damping = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    };

    const Coefficients& coefficients (float cutoff, float resonance) noexcept
    {
        if (coefficientsKnown && effects_detail::sameBits (cutoffKey, cutoff)
            && effects_detail::sameBits (resonanceKey, resonance))
            return cached;
        return recompute (cutoff, resonance);
    }

    const Coefficients& recompute (float cutoff, float resonance) noexcept;

    double sampleRate = 48000.0;
    State integrators;

    // A pure function of cutoff and resonance, remembered with their bits:
    // only a change costs a tan.
    bool coefficientsKnown = false;
    float cutoffKey = 0.0f, resonanceKey = 0.0f;
    Coefficients cached;
};

// Defined here so that the chain's frame loop inlines it.
inline void StateVariableFilter::process (std::array<float, 2>& frame, float cutoff, float resonance,
                                          const ModeMix& mix) noexcept
{
    const auto& k = coefficients (cutoff, resonance);
    const double damping = k.damping;
    const double a1 = k.a1;
    const double a2 = k.a2;
    const double a3 = k.a3;

    const float lowFade = std::clamp ((20000.0f - cutoff) / 500.0f, 0.0f, 1.0f);
    const float lowWeight = mix[0];
    const float highWeight = mix[1];
    const float bandWeight = mix[2];

    // The two channels side by side, one SSE2 lane each.
    __m128 input = _mm_setzero_ps();
    std::memcpy (&input, frame.data(), sizeof frame);
    const __m128d xd = _mm_cvtps_pd (input);
    const __m128d bandBefore = _mm_loadu_pd (integrators.band.data());
    const __m128d lowBefore = _mm_loadu_pd (integrators.low.data());
    const __m128d two = _mm_set1_pd (2.0);

    const __m128d e = _mm_sub_pd (xd, lowBefore);
    const __m128d band = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (a1), bandBefore), _mm_mul_pd (_mm_set1_pd (a2), e));
    const __m128d low = _mm_add_pd (_mm_add_pd (lowBefore, _mm_mul_pd (_mm_set1_pd (a2), bandBefore)),
                                    _mm_mul_pd (_mm_set1_pd (a3), e));
    _mm_storeu_pd (integrators.band.data(), _mm_sub_pd (_mm_mul_pd (two, band), bandBefore));
    _mm_storeu_pd (integrators.low.data(), _mm_sub_pd (_mm_mul_pd (two, low), lowBefore));
    const __m128d dampedBand = _mm_mul_pd (_mm_set1_pd (damping), band);
    const __m128d high = _mm_sub_pd (_mm_sub_pd (xd, dampedBand), low);

    // Crossfade of the three responses in double, rounded to float once.
    const __m128d faded = _mm_add_pd (xd, _mm_mul_pd (_mm_set1_pd (lowFade), _mm_sub_pd (low, xd)));
    const __m128d mixed = _mm_add_pd (
        _mm_add_pd (_mm_mul_pd (_mm_set1_pd (lowWeight), faded), _mm_mul_pd (_mm_set1_pd (highWeight), high)),
        _mm_mul_pd (_mm_set1_pd (bandWeight), dampedBand));
    const __m128 out = _mm_cvtpd_ps (mixed);
    std::memcpy (frame.data(), &out, sizeof frame);
}

} // namespace tarv
