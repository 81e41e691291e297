/*
 * Drives the processor through the whole input block by block and records what happened. Each pass
 * reads a block, applies the cues due in it, notes where its input sound ends, processes it in
 * place, hands it to the output and logs the published values; only then does the play head move
 * on. The running length serves as the start of the next block, so cues, markers and reports share
 * one count of frames from 0. Cues must arrive sorted by sample, because a single index walks
 * through them.
 */
#include "RenderLoop.h"

#include "HostPlayHead.h"
#include "RenderError.h"

#include <algorithm>
#include <cmath>

namespace tarv::render
{

namespace
{
void matchBusesTo (TarvProcessor& processor, int numChannels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        throw RenderError ("the plug-in does not accept " + juce::String (numChannels)
                           + " channels; it takes mono or stereo");
}

/** Applies one cue between blocks, as a host's automation would. */
void applyCue (const Cue& cue, juce::int64 blockStart, juce::int64 soundEndsAt, HostPlayHead& playHead,
               RenderResult& result)
{
    if (cue.parameter == nullptr)
    {
        playHead.setTempo (cue.hostBpm);
        return;
    }

    const bool isCapture = cue.parameter->paramID == idOf (Param::capture);
    const bool wasOn = cue.parameter->getValue() >= 0.5f;
    cue.parameter->setValueNotifyingHost (cue.parameter->convertTo0to1 (cue.plainValue));
    const bool isOn = cue.parameter->getValue() >= 0.5f;

    // Setting the parameter to the state it already has leaves no marker. The marker carries the
    // block's start, not the cue's sample: with blocks of 512, a cue at 700 is marked at 512.
    if (isCapture && wasOn != isOn)
        result.captures.push_back ({ blockStart, isOn, soundEndsAt });
}

/** One past the last frame of the block's first numSamples above the
    silence threshold in any channel, counted from blockStart; or
    soundEndsAt unchanged when the block is silent. */
juce::int64 endOfSound (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 blockStart,
                        juce::int64 soundEndsAt)
{
    // Scanning backwards makes the first hit the last loud frame. In a block that starts at 512
    // with frame 10 as its last loud one, the result is 523.
    for (int i = numSamples; --i >= 0;)
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            if (std::abs (block.getSample (channel, i)) >= silenceThreshold)
                return blockStart + i + 1;
    return soundEndsAt;
}

/** Extends the last run when the block published the same values. */
void report (std::vector<BlockReport>& reports, const BlockReport& block)
{
    // Only the last run is compared, so values that return after a change open a new run and the
    // runs stay in time order.
    if (! reports.empty() && reports.back().loopMs == block.loopMs && reports.back().tempo == block.tempo)
        reports.back().numSamples += block.numSamples;
    else
        reports.push_back (block);
}
} // namespace

const BlockReport& RenderResult::reportAt (juce::int64 sample) const
{
    jassert (! reports.empty() && sample >= 0 && sample < length);
    // This finds the first run that starts after the sample; the one before it covers the sample.
    // With runs starting at 0, 1024 and 2048, sample 1500 stops at 2048 and steps back to 1024.
    const auto after = std::upper_bound (reports.begin(), reports.end(), sample,
                                         [] (juce::int64 s, const BlockReport& r) { return s < r.start; });
    return *std::prev (after);
}

RenderResult renderPerformance (TarvProcessor& processor, AudioSource& input, AudioSink& output, int blockSize,
                                const std::vector<Cue>& cues, const std::function<void (juce::int64)>& progress)
{
    jassert (blockSize > 0);
    const int numChannels = input.getNumChannels();
    const double sampleRate = input.getSampleRate();

    // The layout has to be settled before prepareToPlay, which prepares the processor for the
    // channels it will then get.
    matchBusesTo (processor, numChannels);
    HostPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    RenderResult result;
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    std::size_t nextCue = 0;
    juce::int64 soundEndsAt = -1;

    for (;;)
    {
        const int numSamples = input.read (block, blockSize);
        if (numSamples <= 0)
            break;
        const juce::int64 start = result.length;

        // The limit uses the frames actually read, so a cue beyond the end of a short last block
        // stays unplayed. Cues run before endOfSound, so a capture marker knows only the sound of
        // earlier blocks.
        while (nextCue < cues.size() && cues[nextCue].sample < start + numSamples)
            applyCue (cues[nextCue++], start, soundEndsAt, playHead, result);
        // Seen before the processor overwrites the block with its output.
        soundEndsAt = endOfSound (block, numSamples, start, soundEndsAt);

        // The processor sees exactly the frames read, through the block's
        // own channel pointers, as a host hands over its buffers.
        juce::AudioBuffer<float> frames (block.getArrayOfWritePointers(), numChannels, numSamples);
        processor.processBlock (frames, midi);
        output.write (frames, numSamples);

        report (result.reports, { start, numSamples, processor.publishedLoopMs(), processor.publishedTempo() });
        playHead.advance (numSamples, sampleRate);
        result.length += numSamples;

        if (progress)
            progress (result.length);

        // A short block is taken as the end of the input without another read, so a source must
        // fill each block until its last.
        if (numSamples < blockSize)
            break;
    }

    processor.releaseResources();
    // The play head is a local object, so the processor must let go of it before this function
    // returns.
    processor.setPlayHead (nullptr);
    result.unplayed.assign (cues.begin() + static_cast<std::ptrdiff_t> (nextCue), cues.end());
    return result;
}

} // namespace tarv::render
