#include "Effects.h"

#include <algorithm>

namespace tarv
{

namespace
{
    std::size_t lineLength (double sampleRate, double seconds, std::size_t extra)
    {
        return static_cast<std::size_t> (sampleRate * seconds) + extra;
    }

    void clear (std::vector<float>& line) { std::fill (line.begin(), line.end(), 0.0f); }
} // namespace

void Effects::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& line : echoLine)
        line.assign (lineLength (sampleRate, 1.1, 4), 0.0f);

    for (auto& line : chorusLine)
        line.assign (lineLength (sampleRate, 0.05, 4), 0.0f);

    for (std::size_t j = 0; j < roomLine.size(); ++j)
        roomLine[j].assign (lineLength (sampleRate, roomLineSeconds[j], 1), 0.0f);

    for (std::size_t k = 0; k < diffuserLine.size(); ++k)
        diffuserLine[k].assign (lineLength (sampleRate, diffuserSeconds[k], 1), 0.0f);

    reset();
}

void Effects::reset()
{
    lfoPhase = 0.0;
    current = Controls {};
    filterMix = { 1.0f, 0.0f, 0.0f };
    filterMixTarget = { 1.0f, 0.0f, 0.0f };
    roomGain.fill (0.7f);
    roomGainTarget.fill (0.7f);

    for (auto& line : echoLine)
        clear (line);
    for (auto& line : chorusLine)
        clear (line);
    for (auto& line : roomLine)
        clear (line);
    for (auto& line : diffuserLine)
        clear (line);

    diffuserPos.fill (0);
    echoPos = 0;
    chorusPos = 0;
    roomPos.fill (0);
    roomDamp.fill (0.0f);
    svfBand.fill (0.0);
    svfLow.fill (0.0);
    for (auto& stages : phaserState)
        stages.fill (0.0f);
}

void Effects::beginBlock (const Settings&) noexcept
{
}

void Effects::process (std::array<float, 2>&) noexcept
{
}

} // namespace tarv
