#pragma once

#include <cstdint>

namespace tarv
{

/** One finished 5 ms analysis frame of the recorded signal. */
struct EnergyFrame
{
    std::uint64_t endCount = 0;  // totalRecorded right after the frame's last sample; 0 marks an empty record
    std::int32_t startIndex = 0; // ring index of the frame's first sample
    float energy = 0.0f;         // mean of (L*L + R*R) / 2 over the frame
};

static_assert (sizeof (EnergyFrame) == 16, "EnergyFrame is a 16-byte record");

} // namespace tarv
