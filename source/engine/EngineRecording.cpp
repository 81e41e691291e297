#include "Engine.h"
#include "EngineBlockConstants.h"
#include "RecordingStretch.h"

#include <algorithm>

namespace tarv
{

namespace
{
/** A note length in beats as whole samples: 1/64 to 8 beats, at least 16
        samples, and never longer than the ring can hold. */
int beatsToSamples (double beats, double fallbackBeats, double samplesPerBeat, int capacity) noexcept
{
    const double limited = std::clamp (detail::finiteOr (beats, fallbackBeats), 1.0 / 64.0, 8.0);
    const int samples = static_cast<int> (limited * samplesPerBeat);
    return std::min (std::max (samples, 16), capacity - 1);
}
} // namespace

template <typename Stretch>
void Engine::recordWith (int numFrames, Stretch&& stretchKernel) noexcept
{
    // The counters live in locals for the run: the ring stores are floats,
    // as are members, and would force a reload of every member per frame.
    float* const slotsLeft = ringLeft.data();
    float* const slotsRight = ringRight.data();
    const auto numEnergyFrames = static_cast<int> (frames.size());
    int index = writeIndex;
    int fill = frameFill;
    int start = frameStart;
    int slot = frameSlot;
    std::uint64_t total = totalRecorded;
    double energySum = frameEnergySum;

    for (int i = 0; i < numFrames;)
    {
        // A stretch of frames that ends an energy frame or reaches the
        // ring's end only at its last frame: inside it nothing but the
        // stores and the energy sum moves.
        const int stretch = std::min ({ numFrames - i, std::max (frameLength - fill, 1), capacity - index });
        if (fill == 0)
            start = index;
        const auto ringSlot = static_cast<std::size_t> (index);
        energySum = stretchKernel (i, slotsLeft + ringSlot, slotsRight + ringSlot, stretch, energySum);
        fill += stretch;
        total += static_cast<std::uint64_t> (stretch);
        i += stretch;

        if (fill >= frameLength)
        {
            frames[static_cast<std::size_t> (slot)] = { total, start, static_cast<float> (energySum / fill) };
            slot = detail::wrapIndex (slot + 1, numEnergyFrames);
            fill = 0;
            energySum = 0.0;
        }

        index = detail::wrapIndex (index + stretch, capacity);
    }

    writeIndex = index;
    frameFill = fill;
    frameStart = start;
    frameSlot = slot;
    totalRecorded = total;
    frameEnergySum = energySum;
    recordedCount = std::min (recordedCount + numFrames, capacity);
}

void Engine::recordFrames (const float* inLeft, const float* inRight, int numFrames) noexcept
{
    recordWith (numFrames,
                [=] (int first, float* ringLeftAt, float* ringRightAt, int count, double sum) {
                    return detail::recordStretch (inLeft + first, inRight + first, ringLeftAt, ringRightAt, count, sum);
                });
}

void Engine::passThroughWhileRecording (float* left, float* right, int numSamples) noexcept
{
    // Only the input changes from frame to frame: the gate, the glides and
    // the DC blocker's output stand still, so each frame's output is
    // written where it is recorded.
    const detail::PassThroughMix mix { dcBlocker.output(), glides.wetAmount(), glides.gain() };
    recordWith (numSamples,
                [=, &mix] (int first, float* ringLeftAt, float* ringRightAt, int count, double sum) {
                    return detail::passAndRecordStretch (left + first, right + first, ringLeftAt, ringRightAt, count,
                                                         sum, mix);
                });
}

void Engine::startCapture (const Settings& settings, double samplesPerBeat, double tighten) noexcept
{
    initialLength = beatsToSamples (settings.initialBeats, 1.0, samplesPerBeat, capacity);
    loopLength = initialLength;
    minimumLength = std::min (beatsToSamples (settings.minimumBeats, 0.0625, samplesPerBeat, capacity), initialLength);

    // The region ends with the newest recorded sample.
    loopStart = (writeIndex + capacity - initialLength) % capacity;

    // Whatever the region holds from before the last reset or release plays
    // as silence; it is zeroed over the next blocks, not all in this one.
    const int valid = std::min (initialLength, recordedCount);
    ringSilence.mark (loopStart, initialLength - valid, capacity, ringLeft, ringRight);

    playPosition = 0;
    holdCounter = 0;
    looping = true;
    sweepClock = 0.0;
    heldVoice = {};
    fadeRemaining = 0;
    onsetOffset = 0;

    const double sweepBeats = std::clamp (detail::finiteOr (settings.sweepBeats, 8.0), 0.25, 64.0);
    sweepSamples = std::max (sweepBeats * samplesPerBeat, 1.0);

    alignToOnset (valid);

    manualActive = settings.manualMode;
    if (manualActive)
        loopLength = lengthFor (tighten); // starts tightened, no crossfade
}

void Engine::alignToOnset (int valid) noexcept
{
    // Only frames that lie wholly in the recorded part of the region count.
    const auto offsetOf = [this, valid] (const EnergyFrame& frame) -> int
    {
        if (frame.endCount == 0 || totalRecorded < frame.endCount
            || totalRecorded - frame.endCount > static_cast<std::uint64_t> (valid))
            return -1;

        const int offset = (frame.startIndex + capacity - loopStart) % capacity;
        return offset < initialLength ? offset : -1;
    };

    float peak = 0.0f;
    for (const auto& frame : frames)
        if (offsetOf (frame) >= 0)
            peak = std::max (peak, frame.energy);

    if (! (peak > 0.0f))
        return; // silence: cycles start at the region's beginning

    // The onset is the earliest frame reaching three quarters of the peak energy.
    const float threshold = 0.75f * peak;
    int onset = initialLength;
    for (const auto& frame : frames)
    {
        const int offset = offsetOf (frame);
        if (offset >= 0 && frame.energy >= threshold)
            onset = std::min (onset, offset);
    }

    if (onset < initialLength)
        onsetOffset = onset;
}

void Engine::endLoop() noexcept
{
    looping = false;
    recordedCount = 0;
    frameFill = 0;
    frameEnergySum = 0.0;
    std::fill (frames.begin(), frames.end(), EnergyFrame {});
}

} // namespace tarv
