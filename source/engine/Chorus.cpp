/*
 * Sizes and clears the two delay lines, and moves or looks back from the write position they
 * share.
 */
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

void Chorus::skip (int numFrames) noexcept { advancePosition (writePosition, delayLines[0].size(), numFrames); }

std::array<float, 2> Chorus::lastWrites() const noexcept
{
    // writePosition names the slot to be written next, so the last frame lies one slot behind it.
    const auto slot = previousPosition (static_cast<std::size_t> (writePosition), delayLines[0].size());
    return { delayLines[0][slot], delayLines[1][slot] };
}

} // namespace tarv
