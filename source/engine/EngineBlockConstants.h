#pragma once

#include "EffectsDetail.h"
#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarv
{

/** Values the engine derives from the settings once per block and uses on
    every frame of it. */
struct Engine::BlockConstants
{
    float decayTarget = 1.0f;
    float mixTarget = 1.0f;
    float gainTarget = 1.0f;
    float smoothing = 0.0f; // one-pole coefficient, 5 ms time constant
    float gateStep = 1.0f;  // the gate ramps 0 -> 1 in 5 ms
    float crushAmount = 0.0f;
    float crushLevels = 65536.0f;
    int holdPeriod = 1;      // sample-and-hold period of the bit crush
    int edgeFadeLength = 0;  // 1 ms
    int crossfadeLength = 1; // 5 ms retarget crossfade
    int targetLength = 0;    // manual-mode loop length; only meaningful while looping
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
