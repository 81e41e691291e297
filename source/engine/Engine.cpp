#include "Engine.h"
#include "EngineBlockConstants.h"
#include "Maths.h"
#include "Tempo.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

namespace
{
/** One output sample: the dry input and the wet chain crossfaded, then the output gain. */
inline float mixedOutput (float dry, float wetSample, float wet, float gain) noexcept
{
    return ((1.0f - wet) * dry + wet * wetSample) * gain;
}
} // namespace

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    dcCoefficient = static_cast<float> (maths::exp (-(effects_detail::twoPi * 12.0) / sampleRate));

    capacity = static_cast<int> (sampleRate * 16.0) + 1;
    ringLeft.assign (static_cast<std::size_t> (capacity), 0.0f);
    ringRight.assign (static_cast<std::size_t> (capacity), 0.0f);
    ringSilence.forget();

    effectsChain.prepare (sampleRate);

    frameLength = std::max (1, static_cast<int> (0.005 * sampleRate));
    frames.assign (static_cast<std::size_t> (capacity / frameLength + 4), EnergyFrame {});

    reset();
}

void Engine::reset()
{
    // Recording restarts at slot 0, which may lie inside the pending run.
    ringSilence.zeroAll (ringLeft, ringRight);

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

    effectsChain.reset();
}

void Engine::setLoopLength (int length) noexcept
{
    initialLength = minimumLength = loopLength = length;
    onsetOffset = 0;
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

    const double tempo = clampTempo (settings.bpm);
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
    {
        if (! (tightenKnown && detail::sameBits (tightenKey, tighten) && tightenInitial == initialLength
               && tightenMinimum == minimumLength))
        {
            tightenLength = lengthFor (tighten);
            tightenKnown = true;
            tightenKey = tighten;
            tightenInitial = initialLength;
            tightenMinimum = minimumLength;
        }
        block.targetLength = tightenLength;
    }

    previousCapture = settings.capture;

    // Before this block records anything, so that the recorder never
    // overtakes the zeroing.
    ringSilence.zeroFor (numSamples, ringLeft, ringRight);

    computeBlockConstants (block, settings);
    effectsChain.beginBlock (settings);

    // With no loop the chain's input is (+0, +0) for the whole block; a
    // silent chain then only moves its glides, oscillator and positions.
    const bool chainSilent = ! looping && effectsChain.isSilent();

    // The gate's target holds for the block: a loop ends within it only
    // while capture is off, when the target is 0 anyway. Once one step
    // leaves the gate and the three glides unchanged, so does every step of
    // the block; likewise the DC blocker, fed a silent chain's constant output.
    const float gateTarget = (settings.capture && looping) ? 1.0f : 0.0f;
    const bool smoothersStill = smoothersStandStill (block, gateTarget);
    const bool blockerStill = chainSilent && blockerStandsStill();

    if (! looping && smoothersStill && blockerStill)
    {
        passThroughWhileRecording (left, right, numSamples);
        effectsChain.skipSilentFrames (numSamples);
        return;
    }

    // A chunk at a time: first what comes before the chain (the inputs, the
    // glides, the loop voice and the recording), then the chain over the
    // whole chunk, then the DC blocker and the mix.
    constexpr int chunkLength = Effects::chunkLength;
    std::array<Effects::Frame, chunkLength> wetFrames;
    std::array<float, chunkLength> inLeft, inRight, wetAmount, outputGain;
    for (int first = 0; first < numSamples; first += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - first);

        int firstRecorded = count;
        for (int k = 0; k < count; ++k)
        {
            // Read both inputs before writing: left and right may share one buffer.
            const auto r = static_cast<std::size_t> (k);
            inLeft[r] = detail::usableOrZero (left[first + k]);
            inRight[r] = detail::usableOrZero (right[first + k]);

            if (! smoothersStill)
            {
                gate += std::clamp (gateTarget - gate, -block.gateStep, block.gateStep);
                smoothedMix += (block.mixTarget - smoothedMix) * block.smoothing;
                smoothedGain += (block.gainTarget - smoothedGain) * block.smoothing;
                smoothedDecay += (block.decayTarget - smoothedDecay) * block.smoothing;
            }
            wetAmount[r] = smoothedMix * gate;
            outputGain[r] = smoothedGain;

            wetFrames[r] = {};
            if (looping)
            {
                loopStep (settings, block);
                wetFrames[r] = heldVoice;
            }
            // From the frame that ends the loop on, every frame is recorded.
            if (! looping && firstRecorded == count)
                firstRecorded = k;
        }
        if (firstRecorded < count)
            recordFrames (&inLeft[static_cast<std::size_t> (firstRecorded)],
                          &inRight[static_cast<std::size_t> (firstRecorded)], count - firstRecorded);

        if (blockerStill)
        {
            std::fill (wetFrames.begin(), wetFrames.begin() + count, dcOutput);
        }
        else
        {
            if (chainSilent)
                for (int k = 0; k < count; ++k)
                    wetFrames[static_cast<std::size_t> (k)] = effectsChain.silentOutput (first + k);
            else
                effectsChain.process (wetFrames.data(), count);

            // First-order DC blocker at 12 Hz on the chain's output.
            for (int k = 0; k < count; ++k)
                for (std::size_t c = 0; c < 2; ++c)
                {
                    float& sample = wetFrames[static_cast<std::size_t> (k)][c];
                    const float x = sample;
                    const float y = (x - dcInput[c]) + dcCoefficient * dcOutput[c];
                    dcInput[c] = x;
                    dcOutput[c] = y;
                    sample = y;
                }
        }

        for (int k = 0; k < count; ++k)
        {
            const auto r = static_cast<std::size_t> (k);
            left[first + k] = mixedOutput (inLeft[r], wetFrames[r][0], wetAmount[r], outputGain[r]);
            right[first + k] = mixedOutput (inRight[r], wetFrames[r][1], wetAmount[r], outputGain[r]);
        }
    }

    if (chainSilent)
        effectsChain.skipSilentFrames (numSamples);
}

void Engine::passThroughWhileRecording (float* left, float* right, int numSamples) noexcept
{
    // Only the input changes from frame to frame: the gate, the glides and
    // the DC blocker's output stand still. The inputs are recorded a run at
    // a time after the run's output is written.
    const float wet = smoothedMix * gate;
    const float gain = smoothedGain;
    const auto wetFrame = dcOutput;

    constexpr int runLength = 64;
    std::array<float, runLength> inLeft, inRight;
    for (int first = 0; first < numSamples; first += runLength)
    {
        const int count = std::min (runLength, numSamples - first);
        float* const outLeft = left + first;
        float* const outRight = right + first;
        for (int i = 0; i < count; ++i)
        {
            // Read both inputs before writing: left and right may share one buffer.
            const auto r = static_cast<std::size_t> (i);
            inLeft[r] = detail::usableOrZero (outLeft[i]);
            inRight[r] = detail::usableOrZero (outRight[i]);
            outLeft[i] = mixedOutput (inLeft[r], wetFrame[0], wet, gain);
            outRight[i] = mixedOutput (inRight[r], wetFrame[1], wet, gain);
        }
        recordFrames (inLeft.data(), inRight.data(), count);
    }
}

bool Engine::smoothersStandStill (const BlockConstants& block, float gateTarget) const noexcept
{
    float nextGate = gate;
    nextGate += std::clamp (gateTarget - nextGate, -block.gateStep, block.gateStep);
    float nextMix = smoothedMix;
    nextMix += (block.mixTarget - nextMix) * block.smoothing;
    float nextGain = smoothedGain;
    nextGain += (block.gainTarget - nextGain) * block.smoothing;
    float nextDecay = smoothedDecay;
    nextDecay += (block.decayTarget - nextDecay) * block.smoothing;

    return detail::sameBits (nextGate, gate) && detail::sameBits (nextMix, smoothedMix)
           && detail::sameBits (nextGain, smoothedGain) && detail::sameBits (nextDecay, smoothedDecay);
}

bool Engine::blockerStandsStill() const noexcept
{
    // Only a constant input can leave the blocker where it is.
    const auto& first = effectsChain.silentOutput (0);
    if (! detail::sameBits (first, effectsChain.silentOutput (1)))
        return false;

    for (std::size_t c = 0; c < 2; ++c)
    {
        const float x = first[c];
        const float y = (x - dcInput[c]) + dcCoefficient * dcOutput[c];
        if (! (detail::sameBits (x, dcInput[c]) && detail::sameBits (y, dcOutput[c])))
            return false;
    }
    return true;
}

void Engine::computeBlockConstants (BlockConstants& block, const Settings& settings) noexcept
{
    const double ramp = 0.005 * sampleRate;
    if (! (smoothingKnown && detail::sameBits (smoothingRate, sampleRate)))
    {
        smoothingValue = static_cast<float> (1.0 - maths::exp (-1.0 / ramp));
        smoothingKnown = true;
        smoothingRate = sampleRate;
    }
    block.smoothing = smoothingValue;
    block.gateStep = static_cast<float> (1.0 / ramp);

    block.crushAmount = std::clamp (detail::finiteOr (settings.crush, 0.0f), 0.0f, 1.0f);
    if (! (crushKnown && detail::sameBits (crushKey, block.crushAmount)))
    {
        crushLevelsValue = maths::pow (2.0f, 16.0f - 12.0f * block.crushAmount);
        crushKnown = true;
        crushKey = block.crushAmount;
    }
    block.crushLevels = crushLevelsValue;
    block.holdPeriod = static_cast<int> (63.0f * block.crushAmount * block.crushAmount) + 1;
    block.edgeFadeLength = static_cast<int> (0.001 * sampleRate);
    block.crossfadeLength = std::max (1, static_cast<int> (ramp));
}

} // namespace tarv
