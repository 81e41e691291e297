#pragma once

#include "ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tarv
{

/** Every parameter's raw value, bound once to the tree in host order and
    read once per block. A raw value is the plain value the tree holds: the
    value hosts, saved states and the window agree on. The block driver reads
    these rather than the parameter objects, whose own value can lag the tree
    (a switch just below one half reads off there but on in the tree). */
class ParameterReferences
{
public:
    explicit ParameterReferences (juce::AudioProcessorValueTreeState& tree);

    float plain (Param p) const noexcept { return raw[static_cast<std::size_t> (p)]->load(); }
    bool isOn (Param p) const noexcept { return reading::isOn (plain (p)); }

    /** A settings record that every parameter with a place in it fills, in
        the form the parameter table gives; the rest keep their defaults. */
    Settings settings() const noexcept;

private:
    std::array<std::atomic<float>*, numParameters> raw {};
};

} // namespace tarv
