#pragma once

#include <algorithm>
#include <cmath>

namespace tarv
{

/** The tempo range that the engine, its echo and the "tempo" parameter share. */
inline constexpr double minimumBpm = 30.0;
inline constexpr double maximumBpm = 300.0;

/** The tempo a new instance plays at, and the one that stands in for a tempo
    that is not finite. */
inline constexpr double defaultBpm = 120.0;

/** A tempo clamped into the range; the default for one that is not finite. */
inline double clampTempo (double bpm) noexcept
{
    return std::isfinite (bpm) ? std::clamp (bpm, minimumBpm, maximumBpm) : defaultBpm;
}

} // namespace tarv
