#pragma once

#include "engine/SampleRates.h"

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** The sample rates the plug-in runs at. The processor clamps any other
    rate into this range, so at 768 kHz every tempo-related length would
    come out at half its length, and nothing would say so. */
inline constexpr double lowestPluginRate = lowestSampleRate;
inline constexpr double highestPluginRate = highestSampleRate;

inline bool pluginRunsAt (double sampleRate)
{
    return sampleRate >= lowestPluginRate && sampleRate <= highestPluginRate;
}

/** "8000 to 384000 Hz", for messages. */
inline juce::String pluginRateRange()
{
    return juce::String (lowestPluginRate, 0) + " to " + juce::String (highestPluginRate, 0) + " Hz";
}

} // namespace tarv::render
