#include "FeedbackDelayNetworkRoom.h"
#include "EffectsDetail.h"
#include "Maths.h"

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
    {
        lineLengths[j] = lineLength (sampleRate, lineSeconds[j], 1);
        delayLines[j].assign (lineLengths[j], 0.0f);
    }
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
    {
        diffuserLengths[k] = lineLength (sampleRate, diffuserSeconds[k], 1);
        diffuserLines[k].assign (diffuserLengths[k], 0.0f);
    }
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
            static_cast<float> (maths::pow (0.001, static_cast<double> (delayLines[j].size()) / decaySamples));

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

float FeedbackDelayNetworkRoom::recomputeDamping (float tone) noexcept
{
    // Damping corner from 1000 Hz (tone 0) to 12000 Hz (tone 1).
    const double pole = maths::exp (-twoPi * 1000.0 * maths::pow (12.0, static_cast<double> (tone)) / sampleRate);
    dampingValue = static_cast<float> (1.0 - pole);
    dampingKnown = true;
    toneKey = tone;
    return dampingValue;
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
