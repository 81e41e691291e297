#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarv::render
{

/** The plain value (in the parameter's own units: a choice index, 0 or 1 for
    a switch) that a score's value text stands for. Throws RenderError with
    the accepted values when the text does not fit the parameter. */
float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

/** The processor's parameters that a score can set, in host order. */
juce::Array<juce::RangedAudioParameter*> scoreParameters (juce::AudioProcessorValueTreeState& parameters);

/** "capture, start, end, ..." */
juce::String parameterIdList (juce::AudioProcessorValueTreeState& parameters);

/** One line per parameter: ID, name, range or choices, default. */
juce::String describeParameters (juce::AudioProcessorValueTreeState& parameters);

/** A plain value as the score would write it back ("1/8", "on", "-6"). */
juce::String plainValueToText (const juce::RangedAudioParameter& parameter, float plainValue);

} // namespace tarv::render
