#pragma once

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

    const Coefficients& coefficients (float cutoff, float resonance) noexcept;

    double sampleRate = 48000.0;
    State integrators;

    // A pure function of cutoff and resonance, remembered with their bits:
    // only a change costs a tan.
    bool coefficientsKnown = false;
    float cutoffKey = 0.0f, resonanceKey = 0.0f;
    Coefficients cached;
};

} // namespace tarv
