#pragma once

#include "AudioStreams.h"
#include "RenderLoop.h"

namespace tarv::render::testing
{

/** A render of audio in memory, with everything that came out. */
struct InMemoryRender
{
    RenderResult result;
    juce::AudioBuffer<float> output;
};

inline InMemoryRender renderInMemory (TarvProcessor& processor, const juce::AudioBuffer<float>& input,
                                      double sampleRate, int blockSize, const std::vector<Cue>& cues)
{
    BufferSource source (input, sampleRate);
    BufferSink sink (input.getNumChannels());
    auto result = renderPerformance (processor, source, sink, blockSize, cues);
    return { std::move (result), sink.toBuffer() };
}

} // namespace tarv::render::testing
