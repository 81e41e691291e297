/*
 * Computes and caches the filter coefficients that the header's frame loop uses.
 */
#include "StateVariableFilter.h"
#include "EffectsDetail.h"
#include "Maths.h"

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
    // The cache keys leave out the sample rate, so prepare() relies on this to force a recompute.
    coefficientsKnown = false;
}

const StateVariableFilter::Coefficients& StateVariableFilter::recompute (float cutoff, float resonance) noexcept
{
    // Staying below half the sample rate keeps the tangent finite.
    const double cutoffHz = std::min (0.45 * sampleRate, static_cast<double> (cutoff));
    const double g = maths::tan (pi * cutoffHz / sampleRate);
    const double r = resonance;
    // Resonance 0 gives about 1.414, resonance 1 gives 0.125.
    cached.damping = 1.0 / (0.70710678 + 7.29289322 * (r * r));
    cached.a1 = 1.0 / (1.0 + g * (g + cached.damping));
    cached.a2 = g * cached.a1;
    cached.a3 = g * cached.a2;

    coefficientsKnown = true;
    // The cutoff before the cap, since coefficients() compares the bits of its own arguments.
    cutoffKey = cutoff;
    resonanceKey = resonance;
    return cached;
}

} // namespace tarv
