#include "StateVariableFilter.h"
#include "EffectsDetail.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

using namespace effects_detail;

void StateVariableFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void StateVariableFilter::reset() noexcept
{
    integrators = State {};
    coefficientsKnown = false;
}

const StateVariableFilter::Coefficients& StateVariableFilter::coefficients (float cutoff, float resonance) noexcept
{
    if (coefficientsKnown && sameBits (cutoffKey, cutoff) && sameBits (resonanceKey, resonance))
        return cached;

    const double cutoffHz = std::min (0.45 * sampleRate, static_cast<double> (cutoff));
    const double g = std::tan (pi * cutoffHz / sampleRate);
    const double r = resonance;
    cached.damping = 1.0 / (0.70710678 + 7.29289322 * (r * r));
    cached.a1 = 1.0 / (1.0 + g * (g + cached.damping));
    cached.a2 = g * cached.a1;
    cached.a3 = g * cached.a2;

    coefficientsKnown = true;
    cutoffKey = cutoff;
    resonanceKey = resonance;
    return cached;
}

void StateVariableFilter::process (std::array<float, 2>& frame, float cutoff, float resonance,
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
        frame[c] = static_cast<float> (lowWeight * (xd + lowFade * (low - xd)) + highWeight * high
                                       + bandWeight * (damping * band));
    }
}

} // namespace tarv
