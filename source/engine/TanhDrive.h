#pragma once

#include <array>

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
    void process (std::array<float, 2>& frame, float drive) noexcept;

private:
    float normaliser (float driveGain) noexcept;

    // tanh (driveGain), remembered with the bits of the gain.
    bool normaliserKnown = false;
    float gainKey = 0.0f, normaliserValue = 1.0f;
};

} // namespace tarv
