/*
 * Turns score entries into cues sorted by sample, ready for a render. resolvePerformance first
 * gets one tempo from scoreTempo, then passes each entry through cueWithoutTime, which settles
 * what changes but not when, and adds the sample itself. scoreTempo runs the entries at time 0
 * through the same check, so a bad one there is reported before a bad one at a later time. The
 * processor's parameters are only read here; the cues keep pointers to them, so the processor must
 * outlive the cues.
 */
#include "Performance.h"

#include "NearMiss.h"
#include "ParameterValues.h"
#include "RenderError.h"
#include "engine/Tempo.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace tarv::render
{

namespace
{
/** The parameter with this ID, ignoring case, or null. */
juce::RangedAudioParameter* findParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    for (auto* parameter : scoreParameters (parameters))
        if (parameter->paramID.equalsIgnoreCase (id))
            return parameter;
    return nullptr;
}

juce::String number (double value) { return juce::String (value, 0); }

/** The value part of an entry, checked; throws with the entry's origin. */
Cue cueWithoutTime (const ScoreEntry& entry, juce::AudioProcessorValueTreeState& parameters)
{
    Cue cue;
    cue.origin = entry.origin;

    // A tempo cue leaves the parameter null, which is how scoreTempo and the render loop tell it
    // from a parameter cue. An empty hostBpm then means that the host reports no tempo.
    if (entry.target.equalsIgnoreCase (hostTempoTarget))
    {
        const auto takes = juce::String ("tempo-host takes beats per minute from ") + number (minimumBpm) + " to "
                           + number (maximumBpm) + ", or none";
        double bpm = 0.0;
        if (entry.value.equalsIgnoreCase ("none"))
            cue.hostBpm.reset();
        else if (! parseNumber (entry.value, bpm))
            throw RenderError (entry.origin + ": \"" + entry.value + "\" is not a tempo; " + takes);
        else if (bpm < minimumBpm || bpm > maximumBpm)
            throw RenderError (entry.origin + ": value " + entry.value + " for \"" + hostTempoTarget
                               + "\" is outside its range " + number (minimumBpm) + " to " + number (maximumBpm)
                               + " (the tempos the plug-in follows)");
        else
            cue.hostBpm = bpm;
        return cue;
    }

    cue.parameter = findParameter (parameters, entry.target);
    if (cue.parameter == nullptr)
    {
        // The host tempo is not among the processor's parameters, so it is added by hand for a
        // misspelling of it to be matched as well.
        juce::StringArray names { hostTempoTarget };
        for (auto* parameter : scoreParameters (parameters))
            names.add (parameter->paramID);
        throw RenderError (entry.origin + ": unknown parameter \"" + entry.target + "\""
                           + didYouMean (entry.target, names) + "; valid are " + parameterIdList (parameters) + " and "
                           + hostTempoTarget);
    }

    try
    {
        cue.plainValue = plainValueFromText (*cue.parameter, entry.value);
    }
    catch (const RenderError& error)
    {
        // plainValueFromText knows the parameter but not where the entry came from, so the origin
        // is put in front here.
        throw RenderError (entry.origin + ": " + error.what());
    }
    return cue;
}

float currentPlainValue (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    // The ID must be one that scoreParameters lists, because the result is used without a null
    // test.
    auto* parameter = findParameter (parameters, id);
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace

double scoreTempo (const std::vector<ScoreEntry>& entries, juce::AudioProcessorValueTreeState& parameters)
{
    std::optional<double> hostBpm = defaultHostBpm;
    bool followHost = currentPlainValue (parameters, idOf (Param::followHostTempo)) >= 0.5f;
    double manualBpm = currentPlainValue (parameters, idOf (Param::tempo));

    for (const auto& entry : entries)
    {
        // Time 0 is the same in beats and in seconds, so these entries can be applied before the
        // tempo is known. Later tempo changes do not move the beat times. When several entries at
        // 0 set the same thing, the last one written wins.
        if (entry.time.amount != 0.0)
            continue;

        const auto cue = cueWithoutTime (entry, parameters);
        if (cue.parameter == nullptr)
            hostBpm = cue.hostBpm;
        else if (cue.parameter->paramID == idOf (Param::followHostTempo))
            followHost = cue.plainValue >= 0.5f;
        else if (cue.parameter->paramID == idOf (Param::tempo))
            manualBpm = cue.plainValue;
    }

    // The plug-in's own rule: the host's tempo when it follows one, else the manual tempo.
    const double bpm = followHost && hostBpm.has_value() ? *hostBpm : manualBpm;
    return clampTempo (bpm);
}

std::vector<Cue> resolvePerformance (const std::vector<ScoreEntry>& entries,
                                     juce::AudioProcessorValueTreeState& parameters, double sampleRate)
{
    const double bpm = scoreTempo (entries, parameters);
    std::vector<Cue> cues;

    for (const auto& entry : entries)
    {
        auto cue = cueWithoutTime (entry, parameters);
        // At 120 BPM, 3 beats are 3 * 60 / 120 = 1.5 seconds, which is sample 72000 at 48000 Hz.
        const double seconds = entry.time.inBeats ? entry.time.amount * 60.0 / bpm : entry.time.amount;
        // The small allowance keeps 0.7 s at 44100 Hz on sample 30870, not 30869.
        // Far-off times saturate instead of overflowing; they fall after the end anyway.
        cue.sample = static_cast<juce::int64> (std::floor (std::min (seconds * sampleRate + 1.0e-6, 9.0e18)));
        cues.push_back (cue);
    }

    // The comparison looks at the sample alone, so the sort has to be stable to keep entries at
    // the same sample in their written order.
    std::stable_sort (cues.begin(), cues.end(), [] (const Cue& a, const Cue& b) { return a.sample < b.sample; });
    return cues;
}

} // namespace tarv::render
