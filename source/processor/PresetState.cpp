/*
 * Builds a complete saved state from a factory preset and passes it to the processor through
 * setStateInformation, the same entry that a preset file's state takes. The state holds one PARAM
 * child per parameter ID, not only those the preset lists. Loading by text tries the factory names
 * first, then a file, whose component state is cut out of its container and checked for the tree's
 * type. An empty string reports success, any other text is the error.
 */
#include "PresetState.h"

#include "StateReader.h"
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
    // Defaults are held normalised, so this converts to the plain units that the preset's own
    // values use.
    return static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}
} // namespace

// The match is exact, case included. The pointer leads into the static preset table, so the caller
// must not delete it.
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
        // Capture is written as 0 even if a preset lists it.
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

juce::MemoryBlock vst3PresetComponentState (const juce::MemoryBlock& file)
{
    // The container: "VST3", a version, the class ID as 32 characters and the
    // chunk list's offset; the list: "List", a count and per chunk its ID,
    // offset and size, all little-endian.
    constexpr size_t headerBytes = 4 + 4 + 32 + 8, entryBytes = 4 + 8 + 8;
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = file.getSize();
    const auto int64At = [bytes] (size_t at)
    { return static_cast<juce::uint64> (juce::ByteOrder::littleEndianInt64 (bytes + at)); };

    if (size < headerBytes || std::memcmp (bytes, "VST3", 4) != 0)
        return {};
    const auto list = int64At (40);
    // At least 48 bytes are present here, so size - 8 cannot wrap, whereas list + 8 could for a
    // huge offset.
    if (list > size - 8 || std::memcmp (bytes + list, "List", 4) != 0)
        return {};
    const auto count = juce::ByteOrder::littleEndianInt (bytes + list + 4);
    // The count comes from the file, so the loop also stops at the first entry that would pass the
    // end: entry 0 needs bytes list + 8 up to list + 28.
    for (juce::uint64 i = 0; i < count && list + 8 + (i + 1) * entryBytes <= size; ++i)
    {
        const auto entry = static_cast<size_t> (list + 8 + i * entryBytes);
        const auto offset = int64At (entry + 4), length = int64At (entry + 12);
        // Once offset <= size holds, size - offset cannot wrap, as offset + length might.
        if (std::memcmp (bytes + entry, "Comp", 4) == 0 && offset <= size && length <= size - offset)
            return { bytes + offset, static_cast<size_t> (length) };
    }
    return {};
}

juce::String loadPresetByNameOrFile (TarvProcessor& processor, const juce::String& nameOrPath)
{
    if (const auto* preset = findFactoryPreset (nameOrPath))
    {
        loadFactoryPreset (processor, *preset);
        return {};
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    if (! file.existsAsFile())
    {
        juce::StringArray names;
        for (const auto& preset : factoryPresets())
            names.add (preset.name);
        return "\"" + nameOrPath + "\" is neither a factory preset (" + names.joinIntoString (", ")
               + ") nor a preset file";
    }

    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
        return "cannot read the preset file \"" + file.getFullPathName() + "\"";
    const auto state = vst3PresetComponentState (contents);
    const auto tree = readStateTree (state.getData(), static_cast<int> (state.getSize()));
    // A mismatch returns before setStateInformation, so the processor keeps its current state.
    if (! tree.hasType (processor.parameterState().state.getType()))
        return "\"" + file.getFullPathName() + "\" is not a .vstpreset file of this plug-in";

    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    return {};
}

} // namespace tarv
