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
    lineClear.finish (delayLines[0].size());
}

void PingPongDelay::reset() noexcept
{
    lineClear.restart();
    writePosition = 0;
}

void PingPongDelay::setTempo (double bpm) noexcept
{
    delay = std::min (static_cast<double> (delayLines[0].size()) - 2.0, std::max (1.0, 30.0 * sampleRate / bpm));
}

void PingPongDelay::process (std::array<float, 2>& frame, float wet) noexcept
{
    const float xL = frame[0];
    const float xR = frame[1];
    const auto write = static_cast<std::size_t> (writePosition);
    float* left = delayLines[0].data();
    float* right = delayLines[1].data();
    const auto leftLength = delayLines[0].size();
    const auto rightLength = delayLines[1].size();
    lineClear.beforeFrames (1, leftLength, delayLines);
    const auto readable = lineClear.zeroedUpTo();

    const double p = static_cast<double> (write) - delay;
    const double leftRead = p >= 0.0 ? p : p + static_cast<double> (leftLength);
    const double rightRead = p >= 0.0 ? p : p + static_cast<double> (rightLength);
    const float dL = readInterpolated (left, leftLength, leftRead, readable);
    const float dR = readInterpolated (right, rightLength, rightRead, readable);

    left[write] = std::tanh (xL + 0.38f * dR);
    frame[0] = xL + 0.5f * wet * dL;
    right[write] = std::tanh (xR + 0.38f * dL);
    frame[1] = xR + 0.5f * wet * dR;

    writePosition = nextPosition (write, leftLength);
}

void PingPongDelay::skip (int numFrames) noexcept
{
    lineClear.beforeFrames (static_cast<std::size_t> (numFrames), delayLines[0].size(), delayLines);
    advancePosition (writePosition, delayLines[0].size(), numFrames);
}

std::array<float, 2> PingPongDelay::lastWrites() const noexcept
{
    const auto slot = previousPosition (static_cast<std::size_t> (writePosition), delayLines[0].size());
    return { delayLines[0][slot], delayLines[1][slot] };
}

} // namespace tarv
