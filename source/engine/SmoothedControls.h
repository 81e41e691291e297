#pragma once

#include "EffectsDetail.h"
#include "Settings.h"
#include "StateVariableFilter.h"

#include <array>

namespace tarv
{

/** The effects chain's controls: each block's targets, taken from the
    Settings and clamped to their ranges, and the values that follow them
    with a 10 ms one-pole glide, once per frame. */
class SmoothedControls
{
public:
    struct Values
    {
        float cutoff = 20000.0f;
        float drive = 0.0f;
        float chorus = 0.0f;
        float phaser = 0.0f;
        float delay = 0.0f;
        float room = 0.0f;
        float resonance = 0.0f;
        float roomTone = 0.5f;
    };

    using ModeMix = StateVariableFilter::ModeMix;

    void prepare (double newSampleRate) noexcept;

    /** Back to the defaults; the targets stay until the next setTargets(). */
    void reset() noexcept;

    /** Takes the block's targets; reports whether a target or the glide
        coefficient changed its bits. */
    bool setTargets (const Settings& settings) noexcept;

    /** One frame's glide; reports whether any value's bits changed. */
    bool glide() noexcept;

    /** Jumps every value to its target (test set-up). */
    void settle() noexcept;

    const Values& current() const noexcept { return currentValues; }
    const Values& target() const noexcept { return targetValues; }
    const ModeMix& mix() const noexcept { return modeMix; }
    const ModeMix& mixTarget() const noexcept { return modeMixTarget; }
    float smoothing() const noexcept { return coefficient; }

private:
    double sampleRate = 48000.0;
    Values targetValues;
    Values currentValues;
    ModeMix modeMix { 1.0f, 0.0f, 0.0f };
    ModeMix modeMixTarget { 1.0f, 0.0f, 0.0f };

    // The coefficient is worked out from the rate at the first block after
    // prepare() or reset(), and remembered with it.
    float coefficient = 0.002f;
    bool coefficientKnown = false;
    double coefficientRate = 0.0;
};

/** One free-running 0.35 Hz oscillator for chorus and phaser, as a phase in cycles. */
class ModulationOscillator
{
public:
    void prepare (double sampleRate) noexcept { step = 0.35 / sampleRate; }
    void reset() noexcept { cycles = 0.0; }
    void advance() noexcept { cycles = effects_detail::wrapPhase (cycles + step); }
    void skip (int numFrames) noexcept;

    double phase() const noexcept { return cycles; }

    /** Jumps to a phase that advance() calls reached (the chain's run
        ahead), or one of a test's choosing. */
    void setPhase (double newPhase) noexcept { cycles = newPhase; }

private:
    double cycles = 0.0;
    double step = 0.35 / 48000.0; // per frame
};

} // namespace tarv
