#pragma once

#include "EffectsDetail.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tarv
{

/** Chorus: one modulated delay line per channel, read 10..18 ms behind the
    write with linear interpolation and mixed in at up to 35 %. The
    oscillator's sine for each channel comes from outside (the right
    channel runs a quarter cycle ahead). */
class Chorus
{
public:
    using Lines = std::array<std::vector<float>, 2>;

    void prepare (double newSampleRate);
    void reset() noexcept;

    /** One stereo frame in place; sine per channel in -1..1. */
    void process (std::array<float, 2>& frame, const std::array<double, 2>& sine, float amount) noexcept
    {
        process (&frame, 1, &sine, amount);
    }

    /** A run of stereo frames in place with a pair of sines each, as that
        many calls of the above. */
    void process (std::array<float, 2>* frames, int numFrames, const std::array<double, 2>* sines,
                  float amount) noexcept;

    /** Moves the write position as numFrames calls of process() would. */
    void skip (int numFrames) noexcept;

    /** What the last process() wrote into each line. */
    std::array<float, 2> lastWrites() const noexcept;

    const Lines& lines() const noexcept { return delayLines; }
    std::uint64_t position() const noexcept { return writePosition; }

private:
    double sampleRate = 48000.0;
    Lines delayLines;
    std::uint64_t writePosition = 0;
};

// Defined here so that the chain's frame loop inlines it.
inline void Chorus::process (std::array<float, 2>* frames, int numFrames, const std::array<double, 2>* sines,
                             float amount) noexcept
{
    const auto length = delayLines[0].size();
    auto write = static_cast<std::size_t> (writePosition);
    for (int i = 0; i < numFrames; ++i)
    {
        auto& frame = frames[i];
        std::array<float, 2> out;
        for (std::size_t c = 0; c < 2; ++c)
        {
            float* line = delayLines[c].data();
            const float in = frame[c];
            line[write] = in;
            const double delay = (0.014 + 0.004 * sines[i][c]) * sampleRate;
            double readPosition = effects_detail::slotAsDouble (write) - delay;
            if (readPosition < 0.0)
                readPosition = readPosition + effects_detail::slotAsDouble (length);
            const float delayed = effects_detail::readInterpolated (line, length, readPosition);
            out[c] = in * (1.0f - 0.35f * amount) + 0.35f * amount * delayed;
        }
        effects_detail::storeFrame (frame, out[0], out[1]);
        write = effects_detail::nextPosition (write, length);
    }
    writePosition = write;
}

} // namespace tarv
