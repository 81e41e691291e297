#pragma once

#include "LazyLineClear.h"

#include <array>
#include <cstdint>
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

    /** Test set-up: a delay time of the test's choosing, and a sample in a line. */
    void setDelaySamples (double samples) noexcept { delay = samples; }
    void writeSample (std::size_t channel, std::size_t slot, float value) noexcept
    {
        lineClear.zeroAll (delayLines[0].size(), delayLines);
        delayLines[channel][slot] = value;
    }

private:
    double sampleRate = 48000.0;
    double delay = 12000.0;
    Lines delayLines;
    std::uint64_t writePosition = 0;
    LazyLineClear lineClear;
};

} // namespace tarv
