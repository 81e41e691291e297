#include "SmoothedControls.h"
#include "EffectsDetail.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

using namespace effects_detail;

namespace
{
/** Clamps an amount to 0..1; NaN lands on 0 (std::max returns its first
        argument when the comparison fails). */
float clampAmount (float value) noexcept { return std::min (1.0f, std::max (0.0f, value)); }
} // namespace

void SmoothedControls::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void SmoothedControls::reset() noexcept
{
    currentValues = Values {};
    modeMix = { 1.0f, 0.0f, 0.0f };
    modeMixTarget = { 1.0f, 0.0f, 0.0f };
    coefficientKnown = false;
}

bool SmoothedControls::setTargets (const Settings& settings) noexcept
{
    const Values previousTarget = targetValues;
    const auto previousMix = modeMixTarget;
    const float previousCoefficient = coefficient;

    auto& t = targetValues;
    t.cutoff = std::isfinite (settings.cutoffHz) ? std::clamp (settings.cutoffHz, 20.0f, 20000.0f) : 20000.0f;
    t.drive = clampAmount (settings.drive);
    t.chorus = clampAmount (settings.chorus);
    t.phaser = clampAmount (settings.phaser);
    t.delay = clampAmount (settings.delay);
    t.room = clampAmount (settings.roomMix);
    t.resonance = std::isfinite (settings.resonance) ? std::clamp (settings.resonance, 0.0f, 1.0f) : 0.0f;
    t.roomTone = std::isfinite (settings.roomTone) ? std::clamp (settings.roomTone, 0.0f, 1.0f) : 0.5f;

    modeMixTarget.fill (0.0f);
    modeMixTarget[static_cast<std::size_t> (std::clamp (settings.filterMode, 0, 2))] = 1.0f;

    if (! (coefficientKnown && sameBits (coefficientRate, sampleRate)))
    {
        coefficient = static_cast<float> (1.0 - maths::exp (-1.0 / (0.01 * sampleRate)));
        coefficientKnown = true;
        coefficientRate = sampleRate;
    }

    return ! (sameBits (previousTarget, targetValues) && sameBits (previousMix, modeMixTarget)
              && sameBits (previousCoefficient, coefficient));
}

bool SmoothedControls::glide() noexcept
{
    const float s = coefficient;
    auto& c = currentValues;
    const auto& t = targetValues;
    bool moved = false;
    moved |= effects_detail::glide (c.cutoff, t.cutoff, s);
    moved |= effects_detail::glide (c.drive, t.drive, s);
    moved |= effects_detail::glide (c.chorus, t.chorus, s);
    moved |= effects_detail::glide (c.phaser, t.phaser, s);
    moved |= effects_detail::glide (c.delay, t.delay, s);
    moved |= effects_detail::glide (c.room, t.room, s);
    moved |= effects_detail::glide (c.resonance, t.resonance, s);
    moved |= effects_detail::glide (c.roomTone, t.roomTone, s);
    for (std::size_t i = 0; i < modeMix.size(); ++i)
        moved |= effects_detail::glide (modeMix[i], modeMixTarget[i], s);
    return moved;
}

void SmoothedControls::settle() noexcept
{
    currentValues = targetValues;
    modeMix = modeMixTarget;
}

void ModulationOscillator::skip (int numFrames) noexcept
{
    double advanced = cycles;
    for (int i = 0; i < numFrames; ++i)
        advanced = wrapPhase (advanced + step);
    cycles = advanced;
}

} // namespace tarv
