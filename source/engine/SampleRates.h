#pragma once

namespace tarv
{

/** The sample rates the engine runs at. The processor clamps a host's rate
    into this range, so tools that feed it files refuse rates outside it. */
inline constexpr double lowestSampleRate = 8000.0;
inline constexpr double highestSampleRate = 384000.0;

} // namespace tarv
