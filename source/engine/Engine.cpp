#include "Engine.h"
#include "EngineBlockConstants.h"
#include "RecordingStretch.h"
#include "Maths.h"
#include "Tempo.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    dcBlocker.prepare (sampleRate);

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
    glides.reset();
    heldVoice = {};
    dcBlocker.reset();
    std::fill (frames.begin(), frames.end(), EnergyFrame {});
    totalRecorded = 0;
    frameSlot = frameFill = 0;
    frameEnergySum = 0.0;
    onsetOffset = 0;
    fadeRemaining = 0;
    lastBlockIdle = false;

    effectsChain.reset();
}

void Engine::process (float* left, float* right, int numSamples, const Settings& settings) noexcept
{
    if (capacity == 0)
        return;

    // An idle block leaves everything that chooses the path as it found
    // it, so the next block with the same settings is idle again.
    if (lastBlockIdle && detail::sameBits (settings, lastIdleSettings))
    {
        ringSilence.zeroFor (numSamples, ringLeft, ringRight);
        runIdleBlock (left, right, numSamples);
        return;
    }
    lastBlockIdle = false;

    BlockConstants block;
    takeGlideTargets (block, settings);
    followCapture (block, settings);

    // Before this block records anything, so that the recorder never
    // overtakes the zeroing.
    ringSilence.zeroFor (numSamples, ringLeft, ringRight);

    computeBlockConstants (block, settings);
    effectsChain.beginBlock (settings);
    choosePath (block, settings);

    if (! looping && block.glidesStill && block.blockerStill)
    {
        lastBlockIdle = true;
        lastIdleSettings = settings;
        runIdleBlock (left, right, numSamples);
        return;
    }

    // A chunk at a time: first what comes before the chain (the inputs, the
    // glides, the loop voice and the recording), then the chain over the
    // whole chunk, then the DC blocker and the mix.
    Chunk chunk;
    for (int first = 0; first < numSamples; first += Chunk::capacity)
    {
        chunk.count = std::min (Chunk::capacity, numSamples - first);
        chunk.offset = first;
        processChunk (chunk, left + first, right + first, settings, block);
    }

    if (block.chainSilent)
        effectsChain.skipSilentFrames (numSamples);
}

void Engine::runIdleBlock (float* left, float* right, int numSamples) noexcept
{
    passThroughWhileRecording (left, right, numSamples);
    effectsChain.skipSilentFrames (numSamples);
}

void Engine::takeGlideTargets (BlockConstants& block, const Settings& settings) noexcept
{
    using detail::finiteOr;
    auto& targets = block.glide;
    targets.decay = std::isfinite (settings.decay) ? std::clamp (settings.decay, 0.0f, 1.0f) : 1.0f;
    targets.mix = std::clamp (finiteOr (settings.mix, 1.0f), 0.0f, 1.0f);
    targets.gain = std::clamp (finiteOr (settings.outputGain, 1.0f), 0.0f, 2.0f);

    // After a reset the first block starts at its targets: no glide from the idle values.
    if (snapSmoothers)
    {
        glides.snapTo (targets);
        snapSmoothers = false;
    }
}

void Engine::followCapture (BlockConstants& block, const Settings& settings) noexcept
{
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
        block.targetLength = tightenedLength (tighten);

    previousCapture = settings.capture;
}

int Engine::tightenedLength (double tighten) noexcept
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
    return tightenLength;
}

void Engine::choosePath (BlockConstants& block, const Settings& settings) const noexcept
{
    // The gate's target holds for the block: a loop ends within it only
    // while capture is off, when the target is 0 anyway.
    block.glide.gate = (settings.capture && looping) ? 1.0f : 0.0f;
    block.chainSilent = ! looping && effectsChain.isSilent();
    block.glidesStill = glides.standStillFor (block.glide);
    block.blockerStill = block.chainSilent && blockerStandsStill();
}

bool Engine::blockerStandsStill() const noexcept
{
    // Only a constant input can leave the blocker where it is.
    const auto& first = effectsChain.silentOutput (0);
    return detail::sameBits (first, effectsChain.silentOutput (1)) && dcBlocker.standsStillFor (first);
}

void Engine::processChunk (Chunk& chunk, float* left, float* right, const Settings& settings,
                           const BlockConstants& block) noexcept
{
    const int firstRecorded = voiceChunk (chunk, left, right, settings, block);
    if (firstRecorded < chunk.count)
        recordFrames (&chunk.inLeft[static_cast<std::size_t> (firstRecorded)],
                      &chunk.inRight[static_cast<std::size_t> (firstRecorded)], chunk.count - firstRecorded);

    wetChunk (chunk, block);

    for (int k = 0; k < chunk.count; ++k)
    {
        const auto r = static_cast<std::size_t> (k);
        left[k] = detail::mixedOutput (chunk.inLeft[r], chunk.wet[r][0], chunk.wetAmount[r], chunk.outputGain[r]);
        right[k] = detail::mixedOutput (chunk.inRight[r], chunk.wet[r][1], chunk.wetAmount[r], chunk.outputGain[r]);
    }
}

int Engine::voiceChunk (Chunk& chunk, const float* left, const float* right, const Settings& settings,
                        const BlockConstants& block) noexcept
{
    // Returns the first frame to record: from the frame that ends the loop
    // on, every frame is.
    int firstRecorded = chunk.count;
    for (int k = 0; k < chunk.count; ++k)
    {
        // Read both inputs before writing: left and right may share one buffer.
        const auto r = static_cast<std::size_t> (k);
        chunk.inLeft[r] = detail::usableOrZero (left[k]);
        chunk.inRight[r] = detail::usableOrZero (right[k]);

        if (! block.glidesStill)
            glides.step (block.glide);
        chunk.wetAmount[r] = glides.wetAmount();
        chunk.outputGain[r] = glides.gain();

        chunk.wet[r] = {};
        if (looping)
        {
            loopStep (settings, block);
            chunk.wet[r] = heldVoice;
        }
        if (! looping && firstRecorded == chunk.count)
            firstRecorded = k;
    }
    return firstRecorded;
}

void Engine::wetChunk (Chunk& chunk, const BlockConstants& block) noexcept
{
    const auto wet = chunk.wet.begin();
    if (block.blockerStill)
    {
        std::fill (wet, wet + chunk.count, dcBlocker.output());
        return;
    }

    if (block.chainSilent)
        for (int k = 0; k < chunk.count; ++k)
            wet[k] = effectsChain.silentOutput (chunk.offset + k);
    else
        effectsChain.process (chunk.wet.data(), chunk.count);

    dcBlocker.process (chunk.wet.data(), chunk.count);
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
    block.glide.smoothing = smoothingValue;
    block.glide.gateStep = static_cast<float> (1.0 / ramp);

    crush.setAmount (std::clamp (detail::finiteOr (settings.crush, 0.0f), 0.0f, 1.0f));
    block.edgeFadeLength = static_cast<int> (0.001 * sampleRate);
    block.crossfadeLength = std::max (1, static_cast<int> (ramp));
}

} // namespace tarv
