#pragma once

#include "Performance.h"

#include "processor/TarvProcessor.h"

#include <functional>
#include <vector>

namespace tarv::render
{

/** What the processor published after one block. */
struct BlockReport
{
    juce::int64 start = 0;
    int numSamples = 0;
    float loopMs = 0.0f; // publishedLoopMs()
    float tempo = 0.0f;  // currentTempo
};

/** A change of the "capture" parameter: pressed (on) or released (off),
    at the start of the block where it took effect. */
struct CaptureMarker
{
    juce::int64 sample = 0;
    bool pressed = true;
};

struct RenderResult
{
    juce::AudioBuffer<float> output;
    std::vector<BlockReport> blocks;
    std::vector<CaptureMarker> captures;
    std::vector<Cue> unplayed; // cues at or after the end of the input
};

/** Plays the input through the processor as a host does: buses to match the
    input (mono or stereo), prepareToPlay, then one processBlock per block of
    blockSize samples (the last one shorter) with the play head at the
    block's start. Before each block the cues whose sample falls inside it are
    applied in order, parameters through setValueNotifyingHost as automation
    would. progress, if given, is called after every block with the fraction
    done. */
RenderResult renderPerformance (TarvProcessor& processor, const juce::AudioBuffer<float>& input, double sampleRate,
                                int blockSize, const std::vector<Cue>& cues,
                                const std::function<void (double)>& progress = {});

} // namespace tarv::render
