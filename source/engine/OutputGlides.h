#pragma once

#include "EffectsDetail.h"

#include <algorithm>

namespace tarv
{

/** The engine's output controls as they glide once per frame: the gate,
    which ramps linearly toward open or shut, and the dry/wet mix, output
    gain and repeat decay, which follow their targets with a one-pole glide. */
class OutputGlides
{
public:
    /** Where the glides head in one block, and how fast. */
    struct Targets
    {
        float gate = 0.0f;
        float mix = 1.0f;
        float gain = 1.0f;
        float decay = 1.0f;
        float smoothing = 0.0f; // one-pole coefficient, 5 ms time constant
        float gateStep = 1.0f;  // the gate ramps 0 -> 1 in 5 ms
    };

    /** The gate shut, the others at 1: the values before the first block. */
    void reset() noexcept
    {
        gateValue = 0.0f;
        mixValue = gainValue = decayValue = 1.0f;
    }

    /** Jumps mix, gain and decay to their targets; the gate stays. */
    void snapTo (const Targets& targets) noexcept
    {
        decayValue = targets.decay;
        mixValue = targets.mix;
        gainValue = targets.gain;
    }

    /** One frame's step toward the targets. */
    void step (const Targets& targets) noexcept
    {
        gateValue += std::clamp (targets.gate - gateValue, -targets.gateStep, targets.gateStep);
        mixValue += (targets.mix - mixValue) * targets.smoothing;
        gainValue += (targets.gain - gainValue) * targets.smoothing;
        decayValue += (targets.decay - decayValue) * targets.smoothing;
    }

    /** True when one step leaves every value's bits as they are, and so
        does every later step toward the same targets. */
    bool standStillFor (const Targets& targets) const noexcept
    {
        auto next = *this;
        next.step (targets);
        return effects_detail::sameBits (next.gateValue, gateValue)
               && effects_detail::sameBits (next.mixValue, mixValue)
               && effects_detail::sameBits (next.gainValue, gainValue)
               && effects_detail::sameBits (next.decayValue, decayValue);
    }

    float gate() const noexcept { return gateValue; }
    float mix() const noexcept { return mixValue; }
    float gain() const noexcept { return gainValue; }
    float decay() const noexcept { return decayValue; }

    /** How much of the wet signal the output takes: the mix, gated. */
    float wetAmount() const noexcept { return mixValue * gateValue; }

private:
    float gateValue = 0.0f;
    float mixValue = 1.0f;
    float gainValue = 1.0f;
    float decayValue = 1.0f;
};

} // namespace tarv
