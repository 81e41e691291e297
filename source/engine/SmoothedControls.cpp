#include "SmoothedControls.h"
#include "EffectsDetail.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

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

namespace
{
constexpr std::uint64_t mantissaMask = (std::uint64_t { 1 } << 52) - 1;
constexpr std::uint64_t binadeTop = std::uint64_t { 1 } << 53;

/** How many of at most numFrames steps of the phase fit inside its binade,
    where each adds the same number of units; and that number. A phase of
    0 or 1 and more, or a step that rounds to a tie there, gets none. */
std::pair<std::uint64_t, std::uint64_t> stepsInBinade (double phase, double step, std::uint64_t numFrames) noexcept
{
    const auto bits = bitsOf (phase);
    const auto stepBits = bitsOf (step);
    const int exponent = static_cast<int> (bits >> 52);
    const int shift = exponent - static_cast<int> (stepBits >> 52);
    if (! (phase > 0.0 && phase < 1.0) || exponent == 0 || shift < 0 || shift > 60)
        return { 0, 0 };

    // The step in units of the phase's last place, rounded to nearest; a
    // tie would round to even and alternate.
    const std::uint64_t stepUnits = (stepBits & mantissaMask) | (std::uint64_t { 1 } << 52);
    std::uint64_t units = stepUnits >> shift;
    if (shift > 0)
    {
        const std::uint64_t rest = stepUnits & ((std::uint64_t { 1 } << shift) - 1);
        const std::uint64_t half = std::uint64_t { 1 } << (shift - 1);
        if (rest == half)
            return { 0, 0 };
        units += rest > half ? 1 : 0;
    }
    if (units == 0)
        return { numFrames, 0 }; // every step rounds back to the phase

    const std::uint64_t mantissa = (bits & mantissaMask) | (std::uint64_t { 1 } << 52);
    return { std::min (numFrames, (binadeTop - 1 - mantissa) / units), units };
}
} // namespace

void ModulationOscillator::skip (int numFrames) noexcept
{
    // Inside one binade below 1 every sum phase + step rounds to the phase
    // plus the same whole number of its units, so a run of steps there is
    // one integer sum, exact; the steps across a binade's edge or the wrap
    // are taken one at a time. Idle blocks move the oscillator by whole
    // blocks, and a step at a time that is a chain of dependent additions.
    double advanced = cycles;
    auto left = static_cast<std::uint64_t> (std::max (numFrames, 0));
    while (left > 0)
    {
        const auto [run, units] = stepsInBinade (advanced, step, left);
        if (run > 0)
        {
            const auto bits = bitsOf (advanced);
            double jumped;
            const std::uint64_t moved = bits + run * units; // the mantissa stays below the binade's top
            std::memcpy (&jumped, &moved, sizeof jumped);
            advanced = jumped;
            left -= run;
        }
        else
        {
            advanced = wrapPhase (advanced + step);
            --left;
        }
    }
    cycles = advanced;
}

} // namespace tarv
