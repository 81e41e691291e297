#pragma once

#include <algorithm>
#include <cmath>

namespace tarv
{

/** The room's decay time range, in seconds, that the room and the "roomTime"
    parameter share. Double, so that a saved state writes them as typed. */
inline constexpr double shortestRoomSeconds = 0.3;
inline constexpr double longestRoomSeconds = 6.0;

/** The room time a new instance plays, and the one that stands in for a time
    that is not finite. */
inline constexpr double defaultRoomSeconds = 1.8;

/** A room time clamped into the range, in the single precision the room
    reads (0.3f, 6.0f and 1.8f: the floats nearest the decimals); the default
    for one that is not finite. */
inline float clampRoomTime (float seconds) noexcept
{
    return std::isfinite (seconds)
               ? std::clamp (seconds, static_cast<float> (shortestRoomSeconds), static_cast<float> (longestRoomSeconds))
               : static_cast<float> (defaultRoomSeconds);
}

} // namespace tarv
