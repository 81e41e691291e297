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

    /** A run of stereo frames in place, as that many calls of the above. */
    void process (std::array<float, 2>* frames, int numFrames, float cutoff, float resonance,
                  const ModeMix& mix) noexcept;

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

    /** What a run of frames shares, each value in both lanes. */
    struct Run
    {
        __m128d damping, a1, a2, a3, lowFade, lowWeight, highWeight, bandWeight;
    };
    Run beginRun (float cutoff, float resonance, const ModeMix& mix) noexcept;

    /** One frame, both channels side by side, with the integrators in registers. */
    static void step (std::array<float, 2>& frame, const Run& run, __m128d& band, __m128d& low) noexcept;

    double sampleRate = 48000.0;
    State integrators;

    // A pure function of cutoff and resonance, remembered with their bits:
    // only a change costs a tan.
    bool coefficientsKnown = false;
    float cutoffKey = 0.0f, resonanceKey = 0.0f;
    Coefficients cached;
};

// Defined here so that the chain's frame loop inlines them.
inline StateVariableFilter::Run StateVariableFilter::beginRun (float cutoff, float resonance,
                                                               const ModeMix& mix) noexcept
{
    const auto& k = coefficients (cutoff, resonance);
    const float lowFade = std::clamp ((20000.0f - cutoff) / 500.0f, 0.0f, 1.0f);
    return { _mm_set1_pd (k.damping), _mm_set1_pd (k.a1),   _mm_set1_pd (k.a2),   _mm_set1_pd (k.a3),
             _mm_set1_pd (lowFade),   _mm_set1_pd (mix[0]), _mm_set1_pd (mix[1]), _mm_set1_pd (mix[2]) };
}

inline void StateVariableFilter::step (std::array<float, 2>& frame, const Run& run, __m128d& bandState,
                                       __m128d& lowState) noexcept
{
    // The two channels side by side, one SSE2 lane each.
    const __m128d xd = _mm_cvtps_pd (effects_detail::pairInLanes (frame));
    const __m128d bandBefore = bandState;
    const __m128d lowBefore = lowState;
    const __m128d two = _mm_set1_pd (2.0);

    const __m128d e = _mm_sub_pd (xd, lowBefore);
    const __m128d band = _mm_add_pd (_mm_mul_pd (run.a1, bandBefore), _mm_mul_pd (run.a2, e));
    const __m128d low = _mm_add_pd (_mm_add_pd (lowBefore, _mm_mul_pd (run.a2, bandBefore)), _mm_mul_pd (run.a3, e));
    bandState = _mm_sub_pd (_mm_mul_pd (two, band), bandBefore);
    lowState = _mm_sub_pd (_mm_mul_pd (two, low), lowBefore);
    const __m128d dampedBand = _mm_mul_pd (run.damping, band);
    const __m128d high = _mm_sub_pd (_mm_sub_pd (xd, dampedBand), low);

    // Crossfade of the three responses in double, rounded to float once.
    const __m128d faded = _mm_add_pd (xd, _mm_mul_pd (run.lowFade, _mm_sub_pd (low, xd)));
    const __m128d mixed = _mm_add_pd (_mm_add_pd (_mm_mul_pd (run.lowWeight, faded), _mm_mul_pd (run.highWeight, high)),
                                      _mm_mul_pd (run.bandWeight, dampedBand));
    const __m128 out = _mm_cvtpd_ps (mixed);
    std::memcpy (frame.data(), &out, sizeof frame);
}

inline void StateVariableFilter::process (std::array<float, 2>& frame, float cutoff, float resonance,
                                          const ModeMix& mix) noexcept
{
    process (&frame, 1, cutoff, resonance, mix);
}

inline void StateVariableFilter::process (std::array<float, 2>* frames, int numFrames, float cutoff, float resonance,
                                          const ModeMix& mix) noexcept
{
    const auto run = beginRun (cutoff, resonance, mix);
    __m128d band = _mm_loadu_pd (integrators.band.data());
    __m128d low = _mm_loadu_pd (integrators.low.data());
    for (int i = 0; i < numFrames; ++i)
        step (frames[i], run, band, low);
    _mm_storeu_pd (integrators.band.data(), band);
    _mm_storeu_pd (integrators.low.data(), low);
}

} // namespace tarv
