#include "RenderLoop.h"

#include "HostPlayHead.h"
#include "RenderError.h"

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
void applyCue (const Cue& cue, juce::int64 blockStart, HostPlayHead& playHead, RenderResult& result)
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

    if (isCapture && wasOn != isOn)
        result.captures.push_back ({ blockStart, isOn });
}
} // namespace

RenderResult renderPerformance (TarvProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                                int blockSize, const std::vector<Cue>& cues,
                                const std::function<void (double)>& progress)
{
    jassert (blockSize > 0);
    const int numChannels = input.getNumChannels();
    const juce::int64 total = input.getNumSamples();

    matchBusesTo (processor, numChannels);
    HostPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    RenderResult result;
    result.output.setSize (numChannels, input.getNumSamples());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    std::size_t nextCue = 0;

    for (juce::int64 start = 0; start < total; start += blockSize)
    {
        const int numSamples = static_cast<int> (std::min<juce::int64> (blockSize, total - start));
        const int offset = static_cast<int> (start);

        while (nextCue < cues.size() && cues[nextCue].sample < start + numSamples)
            applyCue (cues[nextCue++], start, playHead, result);

        block.setSize (numChannels, numSamples, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, input, channel, offset, numSamples);

        processor.processBlock (block, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            result.output.copyFrom (channel, offset, block, channel, 0, numSamples);

        result.blocks.push_back ({ start, numSamples, processor.publishedLoopMs(), processor.publishedTempo() });
        playHead.advance (numSamples, sampleRate);

        if (progress)
            progress (static_cast<double> (start + numSamples) / static_cast<double> (total));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    result.unplayed.assign (cues.begin() + static_cast<std::ptrdiff_t> (nextCue), cues.end());
    return result;
}

} // namespace tarv::render
