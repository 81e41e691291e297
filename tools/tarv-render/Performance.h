#pragma once

#include "HostPlayHead.h"
#include "Score.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace tarv::render
{

/** One change of a performance at a sample position: either a parameter set
    to a plain value, or the tempo that the host's play head reports. */
struct Cue
{
    juce::int64 sample = 0;
    juce::RangedAudioParameter* parameter = nullptr; // null: a host tempo change
    float plainValue = 0.0f;
    std::optional<double> hostBpm; // with no parameter: none = no tempo reported
    juce::String origin;
};

/** The score's name for the tempo that the host reports. */
inline constexpr const char* hostTempoTarget = "tempo-host";

/** Checks every entry against the processor's parameters and places it at a
    sample of the given rate, in time order (entries at the same sample keep
    their written order). Beat times count at the score's tempo: the tempo
    the processor follows at time 0 once the entries at time 0 are applied.
    Throws RenderError naming the entry. */
std::vector<Cue> resolvePerformance (const std::vector<ScoreEntry>& entries,
                                     juce::AudioProcessorValueTreeState& parameters, double sampleRate);

/** The tempo at which the entries' beat times are counted. */
double scoreTempo (const std::vector<ScoreEntry>& entries, juce::AudioProcessorValueTreeState& parameters);

} // namespace tarv::render
