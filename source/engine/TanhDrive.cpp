/*
 * Shapes a stereo frame in place with tanh and blends it with the dry signal, reusing the divisor
 * tanh (driveGain) while the gain's bits stay the same.
 */
#include "TanhDrive.h"
#include "EffectsDetail.h"

#include <cmath>

namespace tarv
{

float TanhDrive::normaliser (float driveGain) noexcept
{
    if (! (normaliserKnown && effects_detail::sameBits (gainKey, driveGain)))
    {
        normaliserValue = std::tanh (driveGain);
        normaliserKnown = true;
        gainKey = driveGain;
    }
    return normaliserValue;
}

void TanhDrive::process (std::array<float, 2>& frame, float drive) noexcept
{
    if (drive > 0.00001f)
    {
        // Drive 0.5 gives a gain of 5, drive 1 gives 9.
        const float driveGain = 8.0f * drive + 1.0f;
        const float driveNorm = normaliser (driveGain);
        for (auto& sample : frame)
            sample = sample + (std::tanh (driveGain * sample) / driveNorm - sample) * drive;
    }
}

} // namespace tarv
