// Writes every factory preset as the built plug-in itself saves it: the
// VST3 component's state in a .vstpreset file, and the LV2 state as Turtle
// saved through lilv. Each preset's values are set as a host's automation
// sets them, in one block, and the plug-in is then asked for its state.
//
// Usage: tarv-presets OUTPUT_FOLDER
//   writes OUTPUT_FOLDER/vst3/<Name>.vstpreset and OUTPUT_FOLDER/lv2/<slug>.ttl

#include "processor/FactoryPresets.h"

#include "Lv2TestHost.h"
#include "MemoryStream.h"
#include "Vst3ParameterId.h"
#include "Vst3Strings.h"
#include "Vst3TestHost.h"

#include <public.sdk/source/vst/vstpresetfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 64;

/** A number as the plug-in's own text-to-value conversion reads it. */
std::string numberText (double value)
{
    std::ostringstream text;
    text.precision (10);
    text << value;
    return text.str();
}

/** The normalised value of a plain one, as the module itself converts it: a
    stepped parameter (a choice or a switch) spreads its steps evenly over 0
    to 1; a continuous one goes through the controller's text conversion. */
Vst::ParamValue normalisedValue (vst3host::Vst3Instance& instance, const tarv::PresetValue& value)
{
    const auto id = vst3IdOf (value.id);
    for (const auto& info : instance.parameters())
    {
        if (info.id != id)
            continue;
        if (info.stepCount > 0)
            return value.value / info.stepCount;

        Vst::String128 text {};
        vst3host::copyToString128 (numberText (value.value).c_str(), text);
        Vst::ParamValue normalised = 0.0;
        if (instance.controller().getParamValueByString (id, text, normalised) != kResultTrue)
            throw std::runtime_error (std::string ("the controller cannot read ") + value.id + " = "
                                      + numberText (value.value));
        return normalised;
    }
    throw std::runtime_error (std::string ("the module has no parameter ") + value.id);
}

/** The preset's description for hosts' preset browsers. */
std::string metaInfo (const tarv::FactoryPreset& preset)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        << "<MetaInfo>\n"
        << "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
        << "\t<Attr id=\"PlugInName\" value=\"Ardyx TARV\" type=\"string\" flags=\"writeProtected\"/>\n"
        << "\t<Attr id=\"PlugInCategory\" value=\"Fx|Delay\" type=\"string\" flags=\"writeProtected\"/>\n"
        << "\t<Attr id=\"Name\" value=\"" << preset.name << "\" type=\"string\" flags=\"writeProtected\"/>\n"
        << "\t<Attr id=\"MusicalCategory\" value=\"" << preset.category << "\" type=\"string\" flags=\"\"/>\n"
        << "</MetaInfo>\n";
    return xml.str();
}

void writeFile (const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    if (! file)
        throw std::runtime_error ("cannot write " + path.string());
}

void writeVst3Presets (const fs::path& folder)
{
    vst3host::Vst3TestHost host (TARV_VST3_BUNDLE_PATH);
    const auto effect = host.module().findClass (kVstAudioEffectClass);
    TUID cid {};
    std::copy (effect.cid.begin(), effect.cid.end(), reinterpret_cast<std::uint8_t*> (cid));

    for (const auto& preset : tarv::factoryPresets())
    {
        auto instance = host.createInstance();
        if (instance->setupProcessing (sampleRate, blockLength) != kResultTrue || instance->activate() != kResultTrue)
            throw std::runtime_error ("the module does not start processing");

        vst3host::ParameterChanges changes;
        for (const auto& value : preset.values)
            changes.add (vst3IdOf (value.id), normalisedValue (*instance, value));
        const vst3host::Channels input (2, std::vector<float> (blockLength, 0.0f));
        vst3host::Channels output;
        if (instance->process (input, output, { nullptr, &changes }) != kResultTrue)
            throw std::runtime_error ("the module does not process");
        instance->deactivate();

        const auto info = metaInfo (preset);
        vst3host::MemoryStream file;
        if (! Vst::PresetFile::savePreset (&file, FUID::fromTUID (cid), &instance->component(), &instance->controller(),
                                           info.c_str(), static_cast<int32> (info.size())))
            throw std::runtime_error (std::string ("cannot save the preset ") + preset.name);
        writeFile (folder / (std::string (preset.name) + ".vstpreset"), file.bytes());
    }
}

void writeLv2Presets (const fs::path& folder)
{
    lv2host::Lv2TestHost host (TARV_LV2_BUNDLE_PATH, TARV_LV2_URI);
    // lilv writes a manifest beside the presets; the build lists the
    // presets in the bundle's own manifest instead.
    const auto scratch = fs::temp_directory_path() / ("tarv-presets-" + std::to_string (::getpid()));
    fs::remove_all (scratch);
    fs::create_directories (scratch);

    for (const auto& preset : tarv::factoryPresets())
    {
        auto instance = host.createInstance (sampleRate, blockLength);
        std::vector<lv2host::ParameterValue> values;
        for (const auto& value : preset.values)
            values.push_back ({ host.parameterUri (value.id), static_cast<float> (value.value) });
        const lv2host::Channels input (2, std::vector<float> (blockLength, 0.0f));
        lv2host::Channels output;
        instance->process (input, output, values);

        const auto slug = tarv::presetSlug (preset.name);
        const auto file = slug + ".ttl";
        host.savePreset (*instance, std::string (TARV_LV2_URI) + ":preset:" + slug, preset.name, scratch.string() + "/",
                         file);
        fs::copy_file (scratch / file, folder / file, fs::copy_options::overwrite_existing);
    }
    fs::remove_all (scratch);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tarv-presets OUTPUT_FOLDER\n");
        return 2;
    }
    try
    {
        const fs::path output (argv[1]);
        for (const char* format : { "vst3", "lv2" })
        {
            fs::remove_all (output / format);
            fs::create_directories (output / format);
        }
        writeVst3Presets (output / "vst3");
        writeLv2Presets (output / "lv2");
        std::printf ("Wrote %zu presets into %s/vst3 and %s/lv2\n", tarv::factoryPresets().size(), argv[1], argv[1]);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "tarv-presets: error: %s\n", error.what());
        return 1;
    }
}
