#pragma once

#include "Performance.h"
#include "RenderLoop.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tarv::render
{

/** One press of capture as the render saw it: when, the loop it started
    (0 ms for none) and, when the loop plays nothing or less than it
    should, why. */
struct CaptureSummary
{
    double pressedAt = 0.0;           // seconds
    std::optional<double> releasedAt; // seconds; none: held to the end
    double loopMs = 0.0;              // what the plug-in published
    juce::StringArray problems;       // one sentence each, without a full stop
};

/** A move of "tighten" that the render applied. */
struct TightenMove
{
    double at = 0.0; // seconds
    float percent = 0.0f;
};

/** Everything the summary after a render tells. */
struct RenderReport
{
    juce::String input, inputFormat;
    juce::String output, outputFormat;
    double sampleRate = 48000.0;
    int numChannels = 2;
    juce::int64 length = 0; // frames
    double gainDb = 0.0;
    float peak = 0.0f;        // magnitude of the loudest sample written
    juce::int64 overs = 0;    // samples written beyond full scale
    bool outputClips = false; // integer samples: the overs were clipped
    std::vector<CaptureSummary> captures;
    std::vector<TightenMove> tightenMoves;
};

/** The captures of a render, each with its loop and the reasons it plays
    nothing or less than a full loop: capture on from the first block, a
    release in the same block, a region of silence, or less audio recorded
    (since the start or the last release) than the loop's length. */
std::vector<CaptureSummary> summariseCaptures (const RenderResult& result, double sampleRate);

/** The tighten cues that fell inside the render. */
std::vector<TightenMove> tightenMovesOf (const std::vector<Cue>& cues, juce::int64 length, double sampleRate);

/** A time as seconds with milliseconds ("7.250 s"), and past a minute as
    m:ss.mmm too ("83.500 s (1:23.500)"). */
juce::String timeText (double seconds);

/** The report for people, several lines, each ending in a newline. */
juce::String reportAsText (const RenderReport& report);

/** The report as one JSON object on one line, with a newline. */
juce::String reportAsJson (const RenderReport& report);

/** The warning for an integer output that clipped, or "" when it did not. */
juce::String clippingWarning (const RenderReport& report);

} // namespace tarv::render
