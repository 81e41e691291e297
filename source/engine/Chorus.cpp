#include "Chorus.h"
#include "EffectsDetail.h"

namespace tarv
{

using namespace effects_detail;

void Chorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& line : delayLines)
        line.assign (lineLength (sampleRate, 0.05, 4), 0.0f);
    reset();
}

void Chorus::reset() noexcept
{
    for (auto& line : delayLines)
        clear (line);
    writePosition = 0;
}

void Chorus::process (std::array<float, 2>& frame, const std::array<double, 2>& sine, float amount) noexcept
{
    const auto length = delayLines[0].size();
    const auto write = static_cast<std::size_t> (writePosition);
    for (std::size_t c = 0; c < 2; ++c)
    {
        float* line = delayLines[c].data();
        line[write] = frame[c];
        const double delay = (0.014 + 0.004 * sine[c]) * sampleRate;
        double readPosition = static_cast<double> (write) - delay;
        if (readPosition < 0.0)
            readPosition = readPosition + static_cast<double> (length);
        const float delayed = readInterpolated (line, length, readPosition);
        frame[c] = frame[c] * (1.0f - 0.35f * amount) + 0.35f * amount * delayed;
    }
    writePosition = nextPosition (write, length);
}

void Chorus::skip (int numFrames) noexcept { advancePosition (writePosition, delayLines[0].size(), numFrames); }

std::array<float, 2> Chorus::lastWrites() const noexcept
{
    const auto slot = previousPosition (static_cast<std::size_t> (writePosition), delayLines[0].size());
    return { delayLines[0][slot], delayLines[1][slot] };
}

} // namespace tarv
