#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarv::render
{

/** The control reference of the user guide: one Markdown table per area of
    the window (host name, ID, values, default), each between the comment
    lines that docs/manual.md keeps it in. */
juce::String describeParametersAsMarkdown (juce::AudioProcessorValueTreeState& parameters);

} // namespace tarv::render
