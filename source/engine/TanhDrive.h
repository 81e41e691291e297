#pragma once

#include "EffectsDetail.h"
#include "Maths.h"

#include <array>
#include <cmath>

namespace tarv
{

/** Drive: a tanh waveshaper normalised so that 1 maps to 1, crossfaded
    with the dry signal by the drive amount; off below 0.00001. */
class TanhDrive
{
public:
    /** Nothing here depends on the rate. */
    void prepare (double) noexcept { reset(); }
    void reset() noexcept { normaliserKnown = false; }

    /** One stereo frame in place. */
    void process (std::array<float, 2>& frame, float drive) noexcept { process (&frame, 1, drive); }

    /** A run of stereo frames in place, as that many calls of the above. */
    void process (std::array<float, 2>* frames, int numFrames, float drive) noexcept;

private:
    float normaliser (float driveGain) noexcept
    {
        if (! (normaliserKnown && effects_detail::sameBits (gainKey, driveGain)))
        {
            normaliserValue = maths::tanh (driveGain);
            normaliserKnown = true;
            gainKey = driveGain;
        }
        return normaliserValue;
    }

    // tanh (driveGain), remembered with the bits of the gain.
    bool normaliserKnown = false;
    float gainKey = 0.0f, normaliserValue = 1.0f;
};

// Defined here so that the chain's frame loop inlines it.
inline void TanhDrive::process (std::array<float, 2>* frames, int numFrames, float drive) noexcept
{
    if (drive > 0.00001f)
    {
        const float driveGain = 8.0f * drive + 1.0f;
        const float driveNorm = normaliser (driveGain);
        for (int i = 0; i < numFrames; ++i)
        {
            auto& frame = frames[i];
            const auto shaped = maths::tanh (maths::FloatPair { driveGain * frame[0], driveGain * frame[1] });
            for (std::size_t c = 0; c < 2; ++c)
                frame[c] = frame[c] + (shaped[c] / driveNorm - frame[c]) * drive;
        }
    }
}

} // namespace tarv
