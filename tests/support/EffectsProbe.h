#pragma once

#include "engine/Effects.h"

#include <cstddef>

namespace tarv::test
{

/** The tests' set-up of an effects chain: jump every glide to its target,
    place the oscillator, the echo time or a sample in a room line. The
    chain names this struct its friend; the engine sees none of it. Never
    while the chain isSilent(): it would not notice the change. */
struct EffectsProbe
{
    static void settleControls (Effects& effects) noexcept
    {
        effects.chain.controls.settle();
        effects.chain.room.settleGains();
    }

    static void setOscillatorPhase (Effects& effects, double phase) noexcept
    {
        effects.chain.oscillator.setPhase (phase);
    }

    static void setEchoDelay (Effects& effects, double samples) noexcept
    {
        effects.chain.delay.setDelaySamples (samples);
    }

    static void writeRoomSample (Effects& effects, std::size_t line, std::size_t slot, float value) noexcept
    {
        effects.chain.room.writeSample (line, slot, value);
    }
};

} // namespace tarv::test
