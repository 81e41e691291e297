#pragma once

#include "EffectsDetail.h"

#include <algorithm>
#include <array>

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

    auto& svfBand = integrators.band;
    auto& svfLow = integrators.low;
    std::array<float, 2> out;
    for (std::size_t c = 0; c < 2; ++c)
    {
        const double xd = frame[c];
        const double e = xd - svfLow[c];
        const double band = a1 * svfBand[c] + a2 * e;
        const double low = svfLow[c] + a2 * svfBand[c] + a3 * e;
        svfBand[c] = 2.0 * band - svfBand[c];
        svfLow[c] = 2.0 * low - svfLow[c];
        const double high = xd - damping * band - low;
        // Crossfade of the three responses in double, rounded to float once.
        out[c] = static_cast<float> (lowWeight * (xd + lowFade * (low - xd)) + highWeight * high
                                     + bandWeight * (damping * band));
    }
    effects_detail::storeFrame (frame, out[0], out[1]);
}

} // namespace tarv
