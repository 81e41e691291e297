#pragma once

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** The built-in demo performance over the demo phrase, written in the score
    format: a capture, a turn of the tighten knob, the "Short" tail preset
    and a release. */
juce::String demoScoreText();

} // namespace tarv::render
