// Fuzzes the LV2 wrapper's state restore with the string property a host
// hands it from a saved session or preset.
//
// A sanitizer build makes no LV2 bundle (the framework's prebuilt LV2 helper
// cannot load a sanitized module), so this target compiles the framework's
// LV2 wrapper itself, as patched for the bundle, around the plug-in's code,
// and drives it through its lv2_descriptor() as a host does: instantiate
// with the features a host gives, then the state interface's restore and
// save.
//
// Properties, for every input:
// - no crash, no sanitizer report, no hang, no exception out of restore();
// - whatever the restore made of the string, the state the instance then
//   saves restores to itself: saving after restoring it gives the same text.
//
// One instance serves every input, put back into the same state before each.

// The wrapper must be compiled for LV2 in this translation unit, whatever
// formats the build makes, and it includes the platform headers first.
#undef JucePlugin_Build_LV2
#define JucePlugin_Build_LV2 1
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "SeedFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

/** The host's URID map. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        return it->second;
    }

    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                           { return static_cast<UridMap*> (h)->map (uri); } };

private:
    std::map<std::string, LV2_URID> ids;
};

/** One string property, as a host keeps it between a save and a restore. */
struct StateProperty
{
    std::uint32_t key = 0, type = 0;
    std::vector<char> value;
};

class Lv2Session
{
public:
    Lv2Session()
    {
        descriptor = lv2_descriptor (0);
        require (descriptor != nullptr, "lv2_descriptor");

        maxBlockLength = 512;
        options[0] = { LV2_OPTIONS_INSTANCE,
                       0,
                       urids.map (LV2_BUF_SIZE__maxBlockLength),
                       sizeof (std::int32_t),
                       urids.map (LV2_ATOM__Int),
                       &maxBlockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        static const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        static const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature* features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

        handle = descriptor->instantiate (descriptor, 48000.0, "", features);
        require (handle != nullptr, "instantiate");
        stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        require (stateInterface != nullptr, "the state interface");
        stringType = urids.map (LV2_ATOM__String);

        baseline = save();
    }

    /** The plug-in's state string, as the wrapper stores it. */
    StateProperty save()
    {
        StateProperty stored;
        const auto store = [] (LV2_State_Handle h, std::uint32_t key, const void* value, std::size_t size,
                               std::uint32_t type, std::uint32_t) -> LV2_State_Status
        {
            auto& property = *static_cast<StateProperty*> (h);
            property.key = key;
            property.type = type;
            property.value.assign (static_cast<const char*> (value), static_cast<const char*> (value) + size);
            return LV2_STATE_SUCCESS;
        };
        const LV2_Feature* none[] { nullptr };
        stateInterface->save (handle, store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);
        return stored;
    }

    void restore (const StateProperty& property)
    {
        const auto retrieve = [] (LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                  std::uint32_t* flags) -> const void*
        {
            const auto& p = *static_cast<const StateProperty*> (h);
            if (key != p.key)
                return nullptr;
            *size = p.value.size();
            *type = p.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return p.value.data();
        };
        const LV2_Feature* none[] { nullptr };
        stateInterface->restore (handle, retrieve, const_cast<StateProperty*> (&property),
                                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);
    }

    /** A state string as a session file holds it: the text and its terminator. */
    StateProperty withText (const char* text, std::size_t length) const
    {
        StateProperty property { baseline.key, stringType, { text, text + length } };
        property.value.push_back (0);
        return property;
    }

    StateProperty baseline;

private:
    UridMap urids;
    std::int32_t maxBlockLength = 0;
    LV2_Options_Option options[2] {};
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;
    std::uint32_t stringType = 0;
};

// Made once and never destroyed: the wrapper's message thread stays up
// until the process ends, as in a host.
Lv2Session& session()
{
    static auto* s = new Lv2Session;
    return *s;
}

/** The text of a stored state property, without its terminator. */
std::string textOf (const StateProperty& property)
{
    return { property.value.data(), ::strnlen (property.value.data(), property.value.size()) };
}

void writeSeeds (const std::filesystem::path& dir)
{
    auto& s = session();
    const auto write = [&dir] (const char* name, const std::string& text)
    {
        std::ofstream out (dir / name, std::ios::binary);
        out << text;
        require (out.good(), "could not write a starting input");
    };

    const auto defaults = textOf (s.baseline);
    write ("default-state", defaults);

    // A state away from the defaults: the saved XML with other values, as a
    // session after some work holds it.
    juce::MemoryBlock block;
    require (block.fromBase64Encoding (defaults), "the stored state is the framework's text form");
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    require (xml != nullptr, "the stored state holds XML");
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        param->setAttribute ("value", param->getDoubleAttribute ("value") * 0.5 + 0.25);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    write ("used-state", changed.toBase64Encoding().toStdString());
    write ("size-prefix-only", std::to_string (changed.getSize()) + ".");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    if (const auto dir = tarv::fuzz::freshSeedFolder (*argc, *argv))
    {
        writeSeeds (*dir);
        std::exit (0);
    }

    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& s = session();
    s.restore (s.baseline);

    s.restore (s.withText (reinterpret_cast<const char*> (data), size));
    const auto saved = s.save();
    s.restore (saved);
    require (textOf (s.save()) == textOf (saved), "the state saved after a restore does not restore to itself");
    return 0;
}
