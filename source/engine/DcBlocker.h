#pragma once

#include "EffectsDetail.h"
#include "Maths.h"

#include <array>

namespace tarv
{

/** A first-order DC blocker at 12 Hz on a stereo signal:
    y = (x - previous x) + a * previous y on each channel. */
class DcBlocker
{
public:
    using Frame = std::array<float, 2>;

    void prepare (double sampleRate) noexcept
    {
        coefficient = static_cast<float> (maths::exp (-(effects_detail::twoPi * 12.0) / sampleRate));
    }
    void reset() noexcept
    {
        lastInput = {};
        lastOutput = {};
    }

    /** One frame in place. */
    void process (Frame& frame) noexcept
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            const float x = frame[c];
            const float y = (x - lastInput[c]) + coefficient * lastOutput[c];
            lastInput[c] = x;
            lastOutput[c] = y;
            frame[c] = y;
        }
    }

    /** True when one more frame of this input would leave the blocker, and
        so its output, exactly where it is. */
    bool standsStillFor (const Frame& input) const noexcept
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            const float x = input[c];
            const float y = (x - lastInput[c]) + coefficient * lastOutput[c];
            if (! (effects_detail::sameBits (x, lastInput[c]) && effects_detail::sameBits (y, lastOutput[c])))
                return false;
        }
        return true;
    }

    const Frame& input() const noexcept { return lastInput; }
    const Frame& output() const noexcept { return lastOutput; }
    float pole() const noexcept { return coefficient; }

private:
    Frame lastInput {};
    Frame lastOutput {};
    float coefficient = 0.998f;
};

} // namespace tarv
