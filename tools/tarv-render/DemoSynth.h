#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarv::render
{

inline constexpr double demoBpm = 120.0;
inline constexpr int demoBars = 4;

/** A drum-and-bass phrase of demoBars bars at demoBpm: kick, snare, closed
    and open hats and a filtered saw bass, in stereo. Fully deterministic:
    the noise comes from a linear congruential generator with a fixed start. */
juce::AudioBuffer<float> synthesiseDemo (double sampleRate);

} // namespace tarv::render
