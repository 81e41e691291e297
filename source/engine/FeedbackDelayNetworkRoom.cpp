#include "FeedbackDelayNetworkRoom.h"
#include "EffectsDetail.h"

#include <cmath>

namespace tarv
{

using namespace effects_detail;

namespace
{
// The lines' clear follows the last line, which must be the longest.
constexpr bool lastLineIsLongest() noexcept
{
    constexpr double last = FeedbackDelayNetworkRoom::lineSeconds[FeedbackDelayNetworkRoom::numLines - 1];
    for (const double seconds : FeedbackDelayNetworkRoom::lineSeconds)
        if (seconds > last)
            return false;
    for (const double seconds : FeedbackDelayNetworkRoom::diffuserSeconds)
        if (seconds > last)
            return false;
    return true;
}
static_assert (lastLineIsLongest());
} // namespace

void FeedbackDelayNetworkRoom::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        delayLines[j].assign (lineLength (sampleRate, lineSeconds[j], 1), 0.0f);
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
        diffuserLines[k].assign (lineLength (sampleRate, diffuserSeconds[k], 1), 0.0f);
    reset();
    lineClear.finish (longestLine());
}

void FeedbackDelayNetworkRoom::reset() noexcept
{
    // Every line reads and writes at its own position, which runs from 0
    // after a reset: it reads nothing above the mark.
    lineClear.restart();
    positions.fill (0);
    diffuserPos.fill (0);
    damping.fill (0.0f);
    gain.fill (0.7f);
    gainTarget.fill (0.7f);
    gainTargetsKnown = false; // the targets were set to 0.7 above
    dampingKnown = false;
}

bool FeedbackDelayNetworkRoom::setDecayTime (float roomTime) noexcept
{
    if (gainTargetsKnown && sameBits (roomTimeKey, roomTime))
        return false;

    const auto previous = gainTarget;
    // Each line's loop gain loses 60 dB over the room time (RT60).
    const double decaySamples = static_cast<double> (roomTime) * sampleRate;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        gainTarget[j] =
            static_cast<float> (std::pow (0.001, static_cast<double> (delayLines[j].size()) / decaySamples));

    gainTargetsKnown = true;
    roomTimeKey = roomTime;
    return ! sameBits (previous, gainTarget);
}

bool FeedbackDelayNetworkRoom::glideGains (float coefficient) noexcept
{
    bool moved = false;
    for (std::size_t j = 0; j < gain.size(); ++j)
        moved |= glide (gain[j], gainTarget[j], coefficient);
    return moved;
}

float FeedbackDelayNetworkRoom::dampingCoefficient (float tone) noexcept
{
    if (! (dampingKnown && sameBits (toneKey, tone)))
    {
        // Damping corner from 1000 Hz (tone 0) to 12000 Hz (tone 1).
        const double pole = std::exp (-twoPi * 1000.0 * std::pow (12.0, static_cast<double> (tone)) / sampleRate);
        dampingValue = static_cast<float> (1.0 - pole);
        dampingKnown = true;
        toneKey = tone;
    }
    return dampingValue;
}

void FeedbackDelayNetworkRoom::process (std::array<float, 2>& frame, float tone, float wet) noexcept
{
    lineClear.beforeFrames (1, longestLine(), delayLines, diffuserLines);

    // Input diffusion: two Schroeder allpasses in series per side.
    auto diffuse = [this] (std::size_t k, float in) noexcept
    {
        float* line = diffuserLines[k].data();
        const auto pos = static_cast<std::size_t> (diffuserPos[k]);
        const float out = line[pos] - 0.65f * in;
        line[pos] = in + 0.65f * out;
        diffuserPos[k] = nextPosition (pos, diffuserLines[k].size());
        return out;
    };

    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    const float b = dampingCoefficient (tone);

    std::array<float, numLines> d;
    for (std::size_t j = 0; j < numLines; ++j)
    {
        const float r = delayLines[j][static_cast<std::size_t> (positions[j])];
        damping[j] = damping[j] + (r - damping[j]) * b;
        d[j] = damping[j];
    }

    const float wL = d[0] + d[2] - d[4] + d[6];
    const float wR = d[1] - d[3] + d[5] + d[7];

    // Feedback matrix: unnormalised Hadamard (Sylvester order) by a fast
    // Walsh-Hadamard transform in three passes of spans 1, 2 and 4, each
    // butterfly (a, b) -> (a + b, a - b); scaled by 1/sqrt(8) below.
    auto h = d;
    auto butterfly = [&h] (std::size_t first, std::size_t second) noexcept
    {
        const float p = h[first];
        const float q = h[second];
        h[first] = p + q;
        h[second] = p - q;
    };
    butterfly (0, 1), butterfly (2, 3), butterfly (4, 5), butterfly (6, 7);
    butterfly (0, 2), butterfly (1, 3), butterfly (4, 6), butterfly (5, 7);
    butterfly (0, 4), butterfly (1, 5), butterfly (2, 6), butterfly (3, 7);

    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const std::array<float, numLines> injection { eL, eR, -eL, -eR, eL, eR, -eL, -eR };

    for (std::size_t j = 0; j < numLines; ++j)
    {
        const auto pos = static_cast<std::size_t> (positions[j]);
        delayLines[j][pos] = h[j] * 0.35355338f * gain[j] + injection[j];
        positions[j] = nextPosition (pos, delayLines[j].size());
    }

    frame[0] = yL + 0.35f * wet * wL;
    frame[1] = yR + 0.35f * wet * wR;
}

void FeedbackDelayNetworkRoom::skip (int numFrames) noexcept
{
    lineClear.beforeFrames (static_cast<std::size_t> (numFrames), longestLine(), delayLines, diffuserLines);
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        advancePosition (positions[j], delayLines[j].size(), numFrames);
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
        advancePosition (diffuserPos[k], diffuserLines[k].size(), numFrames);
}

std::array<float, FeedbackDelayNetworkRoom::numDiffusers> FeedbackDelayNetworkRoom::lastDiffuserWrites() const noexcept
{
    std::array<float, numDiffusers> written;
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
        written[k] =
            diffuserLines[k][previousPosition (static_cast<std::size_t> (diffuserPos[k]), diffuserLines[k].size())];
    return written;
}

FeedbackDelayNetworkRoom::PerLine FeedbackDelayNetworkRoom::lastLineWrites() const noexcept
{
    PerLine written;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        written[j] = delayLines[j][previousPosition (static_cast<std::size_t> (positions[j]), delayLines[j].size())];
    return written;
}

} // namespace tarv
