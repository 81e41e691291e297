#pragma once

#include "AudioStreams.h"
#include "Performance.h"

#include "processor/TarvProcessor.h"

#include <functional>
#include <vector>

namespace tarv::render
{

/** What the processor published over a run of consecutive blocks that all
    published the same values. Runs keep the history of a render of any
    length small: the values change only around the score's moves. */
struct BlockReport
{
    juce::int64 start = 0;
    juce::int64 numSamples = 0;
    float loopMs = 0.0f; // publishedLoopMs()
    float tempo = 0.0f;  // publishedTempo()
};

/** A change of the "capture" parameter: pressed (on) or released (off),
    at the start of the block where it took effect. */
struct CaptureMarker
{
    juce::int64 sample = 0;
    bool pressed = true;
    /** Where the last input above silenceThreshold before this block ended,
        or -1 when all the input so far was silent. */
    juce::int64 soundEndsAt = -1;
};

/** Input below this magnitude (-90 dBFS) counts as silence. */
inline constexpr float silenceThreshold = 3.1623e-5f;

struct RenderResult
{
    juce::int64 length = 0;           // frames rendered: all the input there was
    std::vector<BlockReport> reports; // in order, covering [0, length)
    std::vector<CaptureMarker> captures;
    std::vector<Cue> unplayed; // cues at or after the end of the input

    /** The report covering sample, which must lie in [0, length). */
    const BlockReport& reportAt (juce::int64 sample) const;
};

/** Plays the input through the processor as a host does: buses to match the
    input (mono or stereo), prepareToPlay, then one processBlock per block of
    blockSize frames (the last one shorter) with the play head at the
    block's start, until the input ends. Before each block the cues whose
    sample falls inside it are applied in order, parameters through
    setValueNotifyingHost as automation would. Each processed block goes to
    output; progress, if given, hears the frames done after every block. */
RenderResult renderPerformance (TarvProcessor& processor, AudioSource& input, AudioSink& output, int blockSize,
                                const std::vector<Cue>& cues, const std::function<void (juce::int64)>& progress = {});

} // namespace tarv::render
