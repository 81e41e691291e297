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
    void process (Frame& frame) noexcept { process (&frame, 1); }

    /** A run of frames in place, as that many calls of the above; the last
        input and output stay in locals over the run, where the frames'
        stores cannot seem to change them. */
    void process (Frame* frames, int numFrames) noexcept
    {
        auto in = lastInput;
        auto out = lastOutput;
        for (int i = 0; i < numFrames; ++i)
            for (std::size_t c = 0; c < 2; ++c)
            {
                const float x = frames[i][c];
                const float y = (x - in[c]) + coefficient * out[c];
                in[c] = x;
                out[c] = y;
                frames[i][c] = y;
            }
        lastInput = in;
        lastOutput = out;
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
