/*
 * Sizes the two delay lines, sets the read distance from the tempo and moves the write position,
 * keeping the gradual clear after a reset in step.
 */
#include "PingPongDelay.h"
#include "EffectsDetail.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

using namespace effects_detail;

void PingPongDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& line : delayLines)
        line.assign (lineLength (sampleRate, 1.1, 4), 0.0f);
    reset();
    // The lines were just filled with zeros, so the clear that reset() restarted is marked done.
    lineClear.finish (delayLines[0].size());
}

void PingPongDelay::reset() noexcept
{
    lineClear.restart();
    writePosition = 0;
}

void PingPongDelay::setTempo (double bpm) noexcept
{
    // Half a beat: 120 bpm at 48 kHz gives 12000 samples.
    delay = std::min (static_cast<double> (delayLines[0].size()) - 2.0, std::max (1.0, 30.0 * sampleRate / bpm));
}

void PingPongDelay::skip (int numFrames) noexcept
{
    lineClear.beforeFrames (static_cast<std::size_t> (numFrames), delayLines[0].size(), delayLines);
    advancePosition (writePosition, delayLines[0].size(), numFrames);
}

std::array<float, 2> PingPongDelay::lastWrites() const noexcept
{
    // The write position already points past the last frame, hence one slot back.
    const auto slot = previousPosition (static_cast<std::size_t> (writePosition), delayLines[0].size());
    return { delayLines[0][slot], delayLines[1][slot] };
}

} // namespace tarv
