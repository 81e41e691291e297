#pragma once

#include "EffectsDetail.h"
#include "Maths.h"
#include "LazyLineClear.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tarv
{

/** Tempo-synchronised ping-pong delay: an eighth note per channel, each
    line fed from the other channel's echo through a tanh, the echoes mixed
    in at up to 50 %. */
class PingPongDelay
{
public:
    using Lines = std::array<std::vector<float>, 2>;

    void prepare (double newSampleRate);

    /** Clears the lines (a stretch at a time as they run); the delay time
        stays until the next setTempo(). */
    void reset() noexcept;

    /** An eighth note at bpm; the read point jumps when the tempo changes. */
    void setTempo (double bpm) noexcept;

    /** One stereo frame in place. */
    void process (std::array<float, 2>& frame, float wet) noexcept;

    /** A run of stereo frames in place, as that many calls of the above. */
    void process (std::array<float, 2>* frames, int numFrames, float wet) noexcept;

    /** Moves the write position as numFrames calls of process() would. */
    void skip (int numFrames) noexcept;

    /** What the last process() wrote into each line. */
    std::array<float, 2> lastWrites() const noexcept;

    /** The lines as they are stored; slots from zeroedUpTo() on still
        wait for the clear after the last reset and read as +0. */
    const Lines& lines() const noexcept { return delayLines; }
    std::size_t zeroedUpTo() const noexcept { return lineClear.zeroedUpTo(); }
    std::uint64_t position() const noexcept { return writePosition; }
    double delaySamples() const noexcept { return delay; }

    /** Test set-up: a delay time of the test's choosing. */
    void setDelaySamples (double samples) noexcept { delay = samples; }

private:
    /** One frame written at slot write, every slot from readable on read as
        +0; once the lines are cleared whole, no read needs the test. */
    template <bool clearedWhole>
    void step (std::array<float, 2>& frame, std::size_t write, std::size_t readable, float wet) noexcept;

    double sampleRate = 48000.0;
    double delay = 12000.0;
    Lines delayLines;
    std::uint64_t writePosition = 0;
    LazyLineClear lineClear;
};

// Defined here so that the chain's frame loop inlines them.
template <bool clearedWhole>
void PingPongDelay::step (std::array<float, 2>& frame, std::size_t write, std::size_t readable, float wet) noexcept
{
    const float xL = frame[0];
    const float xR = frame[1];
    float* left = delayLines[0].data();
    float* right = delayLines[1].data();
    const auto length = delayLines[0].size(); // both lines'

    // Both lines read at one position: its slots and fraction once.
    const double p = effects_detail::slotAsDouble (write) - delay;
    const auto slot =
        effects_detail::interpolatedSlot (length, p >= 0.0 ? p : p + effects_detail::slotAsDouble (length));
    float dL, dR;
    if constexpr (clearedWhole)
    {
        dL = effects_detail::readAt (left, slot);
        dR = effects_detail::readAt (right, slot);
    }
    else
    {
        dL = effects_detail::readAt (left, slot, readable);
        dR = effects_detail::readAt (right, slot, readable);
    }

    const auto fedBack = maths::tanh (maths::FloatPair { xL + 0.38f * dR, xR + 0.38f * dL });
    left[write] = fedBack[0];
    right[write] = fedBack[1];
    effects_detail::storeFrame (frame, xL + 0.5f * wet * dL, xR + 0.5f * wet * dR);
}

inline void PingPongDelay::process (std::array<float, 2>& frame, float wet) noexcept
{
    const auto length = delayLines[0].size();
    lineClear.beforeFrames (1, length, delayLines);
    const auto write = static_cast<std::size_t> (writePosition);
    step<false> (frame, write, lineClear.zeroedUpTo(), wet);
    writePosition = effects_detail::nextPosition (write, length);
}

inline void PingPongDelay::process (std::array<float, 2>* frames, int numFrames, float wet) noexcept
{
    // The slots that the clear reaches for the whole run hold +0 before the
    // run writes any of them, so they read as they would frame by frame.
    const auto length = delayLines[0].size();
    lineClear.beforeFrames (static_cast<std::size_t> (numFrames), length, delayLines);
    const auto readable = lineClear.zeroedUpTo();
    auto write = static_cast<std::size_t> (writePosition);
    auto runFrames = [&] (auto clearedWhole) noexcept
    {
        for (int i = 0; i < numFrames; ++i)
        {
            step<decltype (clearedWhole)::value> (frames[i], write, readable, wet);
            write = effects_detail::nextPosition (write, length);
        }
    };
    if (readable >= length)
        runFrames (std::true_type {});
    else
        runFrames (std::false_type {});
    writePosition = write;
}

} // namespace tarv
