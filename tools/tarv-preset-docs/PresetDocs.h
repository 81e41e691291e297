#pragma once

#include "processor/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarv::render
{

/** How every preset is heard on the demo and in the tests: a capture on
    beat 4, released two bars later, at the 120 BPM the render's host
    reports. */
juce::String presetAuditionScore();
inline constexpr double auditionCaptureSeconds = 2.0;
inline constexpr double auditionReleaseSeconds = 6.0;

/** The presets page's generated part: the table of presets (name, category,
    what it is for, the controls it moves with their values) and each
    preset's plot, between the comment lines that docs/presets.md keeps it
    in. */
juce::String describePresetsAsMarkdown (juce::AudioProcessorValueTreeState& parameters);

/** "presets/half-time-feel.png": where the page shows a preset's plot,
    relative to the page. */
juce::String presetPlotPath (const FactoryPreset& preset);

/** Renders the demo phrase through the preset with the audition and writes
    its waveform plot. Throws RenderError. */
void writePresetPlot (const FactoryPreset& preset, const juce::File& png);

} // namespace tarv::render
