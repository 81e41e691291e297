#include "ReferenceEngine.h"
#include "engine/Maths.h"

#include <algorithm>
#include <cmath>

namespace tarv::reference
{

/** Values the engine derives from the settings once per block and uses on
    every frame of it. */
struct Engine::BlockConstants
{
    float decayTarget = 1.0f;
    float mixTarget = 1.0f;
    float gainTarget = 1.0f;
    float smoothing = 0.0f; // one-pole coefficient, 5 ms time constant
    float gateStep = 1.0f;  // the gate ramps 0 -> 1 in 5 ms
    float crushAmount = 0.0f;
    float crushLevels = 65536.0f;
    int holdPeriod = 1;      // sample-and-hold period of the bit crush
    int edgeFadeLength = 0;  // 1 ms
    int crossfadeLength = 1; // 5 ms retarget crossfade
    int targetLength = 0;    // manual-mode loop length; only meaningful while looping
};

namespace detail
{
template <typename T>
T finiteOr (T value, T fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Non-finite samples, and finite ones too large for the chain, count as 0.
inline float usableOrZero (float sample) noexcept { return std::abs (sample) <= 1.0e30f ? sample : 0.0f; }
} // namespace detail

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    dcCoefficient = static_cast<float> (maths::exp (-(2.0 * 3.14159265359 * 12.0) / sampleRate));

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

void Engine::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    using detail::finiteOr;

    if (capacity == 0)
        return;

    BlockConstants block;
    block.decayTarget = std::isfinite (settings.decay) ? std::clamp (settings.decay, 0.0f, 1.0f) : 1.0f;
    block.mixTarget = std::clamp (finiteOr (settings.mix, 1.0f), 0.0f, 1.0f);
    block.gainTarget = std::clamp (finiteOr (settings.outputGain, 1.0f), 0.0f, 2.0f);

    // After a reset the first block starts at its targets: no glide from the idle values.
    if (snapSmoothers)
    {
        smoothedDecay = block.decayTarget;
        smoothedMix = block.mixTarget;
        smoothedGain = block.gainTarget;
        snapSmoothers = false;
    }

    const double tempo = std::isfinite (settings.bpm) ? std::clamp (settings.bpm, 30.0, 300.0) : 120.0;
    const double samplesPerBeat = 60.0 * sampleRate / tempo;
    const double tighten = (std::isfinite (settings.tighten) && settings.tighten >= 0.0f)
                               ? std::min (static_cast<double> (settings.tighten), 1.0)
                               : 0.0;

    if (settings.capture && ! previousCapture && ! looping)
    {
        startCapture (settings, samplesPerBeat, tighten);
    }
    else if (! looping || ! manualActive)
    {
        manualActive = settings.manualMode;
    }
    else if (! settings.manualMode)
    {
        // Leaving manual mode: carry on sweeping from the length the loop has now.
        sweepClock = progress() * sweepSamples;
        manualActive = false;
    }

    if (looping)
        block.targetLength = lengthFor (tighten);

    previousCapture = settings.capture;

    const double ramp = 0.005 * sampleRate;
    block.smoothing = static_cast<float> (1.0 - maths::exp (-1.0 / ramp));
    block.gateStep = static_cast<float> (1.0 / ramp);
    block.crushAmount = std::clamp (finiteOr (settings.crush, 0.0f), 0.0f, 1.0f);
    block.crushLevels = maths::pow (2.0f, 16.0f - 12.0f * block.crushAmount);
    block.holdPeriod = static_cast<int> (63.0f * block.crushAmount * block.crushAmount) + 1;
    block.edgeFadeLength = static_cast<int> (0.001 * sampleRate);
    block.crossfadeLength = std::max (1, static_cast<int> (ramp));

    effects.beginBlock (settings);

    for (int i = 0; i < numSamples; ++i)
    {
        // Read both inputs before writing: left and right may share one buffer.
        const float inLeft = detail::usableOrZero (left[i]);
        const float inRight = detail::usableOrZero (right[i]);

        const float gateTarget = (settings.capture && looping) ? 1.0f : 0.0f;
        gate += std::clamp (gateTarget - gate, -block.gateStep, block.gateStep);
        smoothedMix += (block.mixTarget - smoothedMix) * block.smoothing;
        smoothedGain += (block.gainTarget - smoothedGain) * block.smoothing;
        smoothedDecay += (block.decayTarget - smoothedDecay) * block.smoothing;

        std::array<float, 2> wetFrame {};
        if (looping)
        {
            loopStep (settings, block);
            wetFrame = heldVoice;
        }

        effects.process (wetFrame);

        // First-order DC blocker at 12 Hz on the chain's output.
        for (std::size_t c = 0; c < 2; ++c)
        {
            const float x = wetFrame[c];
            const float y = (x - dcInput[c]) + dcCoefficient * dcOutput[c];
            dcInput[c] = x;
            dcOutput[c] = y;
            wetFrame[c] = y;
        }

        const float wet = smoothedMix * gate;
        left[i] = ((1.0f - wet) * inLeft + wet * wetFrame[0]) * smoothedGain;
        right[i] = ((1.0f - wet) * inRight + wet * wetFrame[1]) * smoothedGain;

        if (! looping)
            recordFrame (inLeft, inRight);
    }
}

int Engine::lengthFor (double fraction) const noexcept
{
    // Geometric interpolation from the captured length down to the minimum.
    const double ratio = static_cast<double> (minimumLength) / static_cast<double> (initialLength);
    const int length = static_cast<int> (static_cast<double> (initialLength) * maths::pow (ratio, fraction));
    return std::min (std::max (length, minimumLength), initialLength);
}

int Engine::sweepLength() const noexcept { return lengthFor (std::min (sweepClock / sweepSamples, 1.0)); }

double Engine::progress() const noexcept
{
    // The exponent that gives the current length back from lengthFor().
    if (initialLength <= minimumLength)
        return 0.0;

    const double initial = initialLength;
    const double exponent = maths::log (initial / static_cast<double> (loopLength))
                            / maths::log (initial / static_cast<double> (minimumLength));
    return std::clamp (exponent, 0.0, 1.0);
}

void Engine::loopStep (const Settings& settings, const BlockConstants& block) noexcept
{
    if (settings.manualMode && fadeRemaining == 0 && block.targetLength != loopLength)
    {
        fadeOldLength = loopLength;
        fadeOldPosition = playPosition;
        fadeRemaining = fadeTotal = block.crossfadeLength;
        loopLength = block.targetLength;
        playPosition = playPosition % loopLength;
    }

    if (holdCounter == 0)
        computeVoice (block);

    holdCounter = (holdCounter + 1) % block.holdPeriod;

    if (fadeRemaining > 0)
    {
        --fadeRemaining;
        fadeOldPosition = (fadeOldPosition + 1) % fadeOldLength;
    }

    sweepClock += 1.0;

    if (playPosition + 1 < loopLength)
    {
        ++playPosition;
    }
    else
    {
        // The automatic sweep changes the length only between cycles.
        playPosition = 0;
        if (! settings.manualMode)
            loopLength = sweepLength();
        holdCounter = 0;
    }

    if (! settings.capture && gate <= 0.0f)
        endLoop();
}

float Engine::cycleSample (const std::vector<float>& ring, int position, int length, float decayRate,
                           int edgeFadeLength) const noexcept
{
    // Linear fade over the first and last 1 ms (or an eighth of a short cycle).
    const int edgeDistance = std::min (position, length - 1 - position);
    const int fadeLength = std::min (length / 8, edgeFadeLength);
    const int divisor = fadeLength > 1 ? fadeLength : 1;
    const float edgeGain = std::min (static_cast<float> (edgeDistance) / static_cast<float> (divisor), 1.0f);

    // Exponential decay envelope, restarting with every repeat.
    const float phase = std::clamp (static_cast<float> (position) / static_cast<float> (length), 0.0f, 1.0f);
    const float envelope = maths::exp (-phase * decayRate);

    const int slot = (loopStart + (onsetOffset + position) % initialLength) % capacity;
    return edgeGain * ring[static_cast<std::size_t> (slot)] * envelope;
}

void Engine::computeVoice (const BlockConstants& block) noexcept
{
    const float d = std::clamp (smoothedDecay, 0.0f, 1.0f);
    const float decayRate = 8.0f * (1.0f - d) * (1.0f - d) / (d + 0.02f);

    const std::array<const std::vector<float>*, 2> rings { &ringLeft, &ringRight };
    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto& ring = *rings[c];
        float v = cycleSample (ring, playPosition, loopLength, decayRate, block.edgeFadeLength);

        if (fadeRemaining > 0)
        {
            // Retarget crossfade: w runs from 0 (old cycle only) toward 1.
            const float old = cycleSample (ring, fadeOldPosition, fadeOldLength, decayRate, block.edgeFadeLength);
            const float w = 1.0f - static_cast<float> (fadeRemaining) / static_cast<float> (fadeTotal);
            v = (1.0f - w) * old + w * v;
        }

        if (block.crushAmount > 0.0f)
            v = std::round (v * block.crushLevels) / block.crushLevels;

        heldVoice[c] = v;
    }
}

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

void Engine::recordFrame (float inLeft, float inRight) noexcept
{
    ringLeft[static_cast<std::size_t> (writeIndex)] = inLeft;
    ringRight[static_cast<std::size_t> (writeIndex)] = inRight;

    if (frameFill == 0)
        frameStart = writeIndex;

    ++frameFill;
    ++totalRecorded;
    const double l = inLeft;
    const double r = inRight;
    frameEnergySum += (l * l + r * r) * 0.5;

    if (frameFill >= frameLength)
    {
        frames[static_cast<std::size_t> (frameSlot)] = { totalRecorded, frameStart,
                                                         static_cast<float> (frameEnergySum / frameFill) };
        frameSlot = (frameSlot + 1) % static_cast<int> (frames.size());
        frameFill = 0;
        frameEnergySum = 0.0;
    }

    writeIndex = (writeIndex + 1) % capacity;
    recordedCount = std::min (recordedCount + 1, capacity);
}

void Engine::startCapture (const Settings& settings, double samplesPerBeat, double tighten) noexcept
{
    initialLength = beatsToSamples (settings.initialBeats, 1.0, samplesPerBeat, capacity);
    loopLength = initialLength;
    minimumLength = std::min (beatsToSamples (settings.minimumBeats, 0.0625, samplesPerBeat, capacity), initialLength);

    // The region ends with the newest recorded sample.
    loopStart = (writeIndex + capacity - initialLength) % capacity;

    // Whatever the region holds from before the last reset or release plays as silence.
    const int valid = std::min (initialLength, recordedCount);
    const int silent = initialLength - valid;
    const int firstRun = std::min (silent, capacity - loopStart);
    std::fill_n (ringLeft.begin() + loopStart, firstRun, 0.0f);
    std::fill_n (ringRight.begin() + loopStart, firstRun, 0.0f);
    std::fill_n (ringLeft.begin(), silent - firstRun, 0.0f);
    std::fill_n (ringRight.begin(), silent - firstRun, 0.0f);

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

} // namespace tarv::reference
