#include "PresetState.h"

#include "TarvProcessor.h"

#include <cstring>

namespace tarv
{
namespace
{
/** The window scale a new instance opens at; a preset keeps it so that
    loading one never resizes the window. */
constexpr double defaultUiScale = 0.9;

double presetValueOf (const FactoryPreset& preset, const juce::RangedAudioParameter& parameter)
{
    for (const auto& value : preset.values)
        if (parameter.getParameterID() == value.id)
            return value.value;
    return static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}
} // namespace

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (name == preset.name)
            return &preset;
    return nullptr;
}

juce::MemoryBlock presetState (const juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    juce::ValueTree state (parameters.state.getType());
    state.setProperty ("uiScale", defaultUiScale, nullptr);
    for (const char* id : parameterIds)
    {
        const auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", juce::String (id), nullptr);
        const bool isCapture = std::strcmp (id, idOf (Param::capture)) == 0;
        child.setProperty ("value", isCapture ? 0.0 : presetValueOf (preset, *parameter), nullptr);
        state.appendChild (child, nullptr);
    }

    juce::MemoryBlock blob;
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

void loadFactoryPreset (TarvProcessor& processor, const FactoryPreset& preset)
{
    const auto blob = presetState (processor.parameterState(), preset);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

} // namespace tarv
