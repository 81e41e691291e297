#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TarvProcessor;

namespace tarv
{

/** The factory preset of this name, or null. */
const FactoryPreset* findFactoryPreset (const juce::String& name);

/** The saved state that a preset stands for: every parameter at its default
    except the preset's own values, capture off, the default window scale. */
juce::MemoryBlock presetState (const juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset);

/** Loads a preset as a host loads any state, with the same restore rules: a
    playing loop stops and the open window keeps its size. */
void loadFactoryPreset (TarvProcessor& processor, const FactoryPreset& preset);

/** The component state inside a .vstpreset file, as the VST3 module wrote
    it; empty when the bytes are not a preset file with a component state. */
juce::MemoryBlock vst3PresetComponentState (const juce::MemoryBlock& file);

/** Loads a factory preset by its name, or else a .vstpreset file by its path
    (relative paths from the working folder). Returns what went wrong, or an
    empty text when the preset was loaded. */
juce::String loadPresetByNameOrFile (TarvProcessor& processor, const juce::String& nameOrPath);

} // namespace tarv
