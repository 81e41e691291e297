#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    dcCoefficient = static_cast<float> (std::exp (-(2.0 * 3.14159265359 * 12.0) / sampleRate));

    capacity = static_cast<int> (sampleRate * 16.0) + 1;
    ringLeft.assign (static_cast<std::size_t> (capacity), 0.0f);
    ringRight.assign (static_cast<std::size_t> (capacity), 0.0f);

    effects.prepare (sampleRate);

    frameLength = std::max (1, static_cast<int> (0.005 * sampleRate));
    frames.assign (static_cast<std::size_t> (capacity / frameLength + 4), EnergyFrame {});

    reset();
}

void Engine::reset()
{
    sweepClock = 0.0;
    sweepSamples = 1.0;
    writeIndex = recordedCount = loopStart = loopLength = 0;
    initialLength = minimumLength = playPosition = holdCounter = 0;
    looping = previousCapture = manualActive = false;
    snapSmoothers = true;
    gate = 0.0f;
    smoothedMix = smoothedGain = smoothedDecay = 1.0f;
    heldVoice = {};
    dcInput = {};
    dcOutput = {};
    std::fill (frames.begin(), frames.end(), EnergyFrame {});
    totalRecorded = 0;
    frameSlot = frameFill = 0;
    frameEnergySum = 0.0;
    onsetOffset = 0;
    fadeRemaining = 0;

    effects.reset();
}

void Engine::process (float*, float*, int, const Settings&) noexcept
{
    if (capacity == 0)
        return;
}

} // namespace tarv
