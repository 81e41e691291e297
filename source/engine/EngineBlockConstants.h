#pragma once

#include "EffectsDetail.h"
#include "Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tarv
{

/** Values the engine derives from the settings once per block and uses on
    every frame of it. */
struct Engine::BlockConstants
{
    OutputGlides::Targets glide;
    int edgeFadeLength = 0;  // 1 ms
    int crossfadeLength = 1; // 5 ms retarget crossfade
    int targetLength = 0;    // manual-mode loop length; only meaningful while looping

    // How the block runs. With no loop the chain's input is (+0, +0)
    // throughout, and a silent chain only moves its glides, oscillator and
    // positions. Once one step leaves the glides unchanged, so does every
    // step of the block; likewise the DC blocker, fed a silent chain's
    // constant output.
    bool chainSilent = false;
    bool glidesStill = false;
    bool blockerStill = false;
};

/** One chunk of up to Effects::chunkLength frames on its way through the
    engine: the usable inputs, the wet frames and the output glides' values
    frame by frame. */
struct Engine::Chunk
{
    static constexpr int capacity = Effects::chunkLength;
    std::array<Effects::Frame, capacity> wet;
    std::array<float, capacity> inLeft, inRight, wetAmount, outputGain;
    int count = 0;  // frames in this chunk
    int offset = 0; // the first frame's index in the block
};

namespace detail
{
template <typename T>
T finiteOr (T value, T fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** An input sample as the engine takes it: one that is not finite counts
        as 0, and so does one beyond +-1e30 (600 dB over full scale). Numbers
        that large overflow to infinity inside the effects chain (resonant
        filter, phaser and room states, output gain), and inf - inf would
        leave NaN in its state until the next reset. */
inline float usableOrZero (float sample) noexcept { return std::abs (sample) <= 1.0e30f ? sample : 0.0f; }

template <typename T>
bool sameBits (T a, T b) noexcept
{
    return effects_detail::sameBits (a, b);
}

/** Whether two settings records hold the same bits in every field (their
    padding aside). */
inline bool sameBits (const Settings& a, const Settings& b) noexcept
{
    static_assert (sizeof (Settings) == 104, "a field added to Settings belongs in this comparison");
    return a.capture == b.capture && a.manualMode == b.manualMode && a.filterMode == b.filterMode
           && sameBits (a.bpm, b.bpm) && sameBits (a.initialBeats, b.initialBeats)
           && sameBits (a.minimumBeats, b.minimumBeats) && sameBits (a.sweepBeats, b.sweepBeats)
           && sameBits (a.mix, b.mix) && sameBits (a.crush, b.crush) && sameBits (a.outputGain, b.outputGain)
           && sameBits (a.cutoffHz, b.cutoffHz) && sameBits (a.drive, b.drive) && sameBits (a.chorus, b.chorus)
           && sameBits (a.phaser, b.phaser) && sameBits (a.delay, b.delay) && sameBits (a.roomMix, b.roomMix)
           && sameBits (a.resonance, b.resonance) && sameBits (a.roomTime, b.roomTime)
           && sameBits (a.roomTone, b.roomTone) && sameBits (a.tighten, b.tighten) && sameBits (a.decay, b.decay);
}

/** x % n for n > 0, without the division when 0 <= x < 2n: indices
        that step by one, or add two in-range parts, wrap at most once. */
inline int wrapIndex (int x, int n) noexcept
{
    if (x >= 0 && x < n)
        return x;
    if (x >= n && x - n < n)
        return x - n;
    return x % n;
}
} // namespace detail

} // namespace tarv
