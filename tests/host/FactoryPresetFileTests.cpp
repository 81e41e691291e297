/*
 * Checks the preset files on disk against the preset table, from file names down to the sound
 * after loading. The fixture first saves the state of a new instance, which gives the default
 * values, and notes the processor's class ID. The tests then compare names, read the container's
 * header and meta info, and load files through the SDK into active instances. What was restored is
 * read back from the XML inside the component state.
 */
#include "MemoryStream.h"
#include "TarvBundle.h"
#include "Vst3ParameterId.h"

// The preset table is plain C++: the suite still links nothing of the plug-in.
#include "../../source/processor/FactoryPresets.h"

#include <public.sdk/source/vst/vstpresetfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

using namespace Steinberg;
namespace fs = std::filesystem;

// The factory presets as a VST3 host finds them in its preset folder: files
// in the format's own container, each restored as the host restores a
// preset, through the built bundle.

namespace
{
fs::path vst3PresetFile (const tarv::FactoryPreset& preset)
{
    return fs::path (TARV_PRESETS_DIR) / "vst3" / (std::string (preset.name) + ".vstpreset");
}

std::vector<std::uint8_t> readBytes (const fs::path& path)
{
    // A file that cannot be opened gives an empty vector, not an error; the size check in the
    // header test and the result of loadPreset() turn that into a failure.
    std::ifstream file (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

/** The "value" of every PARAM child of the XML in a component state. */
std::map<std::string, double> savedValues (const std::vector<std::uint8_t>& state)
{
    const std::string text (state.begin(), state.end());
    // The search runs over the raw state bytes, so whatever surrounds the XML is passed over. A
    // PARAM with other attributes or another order is missed, which shows up as a wrong count in
    // SetUp().
    static const std::regex param (R"re(<PARAM id="([^"]+)" value="([^"]+)"/>)re");
    std::map<std::string, double> values;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), param); it != std::sregex_iterator(); ++it)
        values[(*it)[1]] = std::stod ((*it)[2]);
    return values;
}

/** The preset's values over the defaults, as the parameters hold them:
    32-bit floats. */
std::map<std::string, double> expectedValues (const std::map<std::string, double>& defaults,
                                              const tarv::FactoryPreset& preset)
{
    // Starting from the defaults lets a preset list only some parameters. An id that the plug-in
    // does not save adds a key here, so the size comparison in the restore test fails before at()
    // is asked for it.
    auto expected = defaults;
    for (const auto& value : preset.values)
        expected[value.id] = value.value;
    return expected;
}

bool sameFloat (double a, double b)
{
    // The tolerance is absolute up to 1 and relative above it: 1e-6 for an expected 0.35, 4.8e-5
    // for 48. The expected value goes in as b, since b sets the scale.
    return std::abs (static_cast<float> (a) - static_cast<float> (b))
           <= 1.0e-6f * std::max (1.0f, std::abs (static_cast<float> (b)));
}

class FactoryPresetFiles : public TarvBundle
{
protected:
    void SetUp() override
    {
        const auto effect = host.module().findClass (kVstAudioEffectClass);
        classIdText = effect.classId;
        std::copy (effect.cid.begin(), effect.cid.end(), reinterpret_cast<std::uint8_t*> (classId));
        defaults = savedValues (host.createInstance()->componentState());
        // A fatal failure here makes GoogleTest skip the test body, so no test compares against an
        // incomplete set of defaults.
        ASSERT_EQ (defaults.size(), 22u);
    }

    std::unique_ptr<vst3host::Vst3Instance> activeInstance()
    {
        auto instance = host.createInstance();
        // EXPECT, because the ASSERT macros return without a value and so do not compile in a
        // function that returns one.
        EXPECT_EQ (instance->setupProcessing (48000.0, blockLength), kResultTrue);
        EXPECT_EQ (instance->activate(), kResultTrue);
        return instance;
    }

    /** Loads the file as a host loads a preset: the component reads the
        file's component state, the controller is given the same. */
    bool loadPreset (vst3host::Vst3Instance& instance, const tarv::FactoryPreset& preset)
    {
        // The stream starts at position 0, where the SDK looks for the header. The SDK refuses the
        // file if the class ID in it differs from the one passed.
        vst3host::MemoryStream file (readBytes (vst3PresetFile (preset)));
        return Vst::PresetFile::loadPreset (&file, FUID::fromTUID (classId), &instance.component(),
                                            &instance.controller());
    }

    static constexpr int blockLength = 64;
    std::string classIdText;
    TUID classId {};
    std::map<std::string, double> defaults;
};

TEST_F (FactoryPresetFiles, EveryPresetHasAFileAndEveryFileAPreset)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator (fs::path (TARV_PRESETS_DIR) / "vst3"))
        files.push_back (entry.path().filename().string());
    std::sort (files.begin(), files.end());

    std::vector<std::string> named;
    for (const auto& preset : tarv::factoryPresets())
        named.push_back (std::string (preset.name) + ".vstpreset");
    std::sort (named.begin(), named.end());
    EXPECT_EQ (files, named) << "bash scripts/presets.sh writes the files anew from the table";
}

TEST_F (FactoryPresetFiles, HeaderNamesTheProcessorsClassIdAndTheMetaInfoThePreset)
{
    for (const auto& preset : tarv::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto bytes = readBytes (vst3PresetFile (preset));
        // The header takes 48 bytes: 4 for the magic, 4 for the version, 32 for the class ID text
        // and 8 for the offset of the chunk list. The assertion also keeps the iterators below
        // within the vector.
        ASSERT_GT (bytes.size(), 48u);
        EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "VST3");
        EXPECT_EQ (std::string (bytes.begin() + 8, bytes.begin() + 40), classIdText);

        vst3host::MemoryStream stream (bytes);
        Vst::PresetFile file (&stream);
        ASSERT_TRUE (file.readChunkList());
        EXPECT_EQ (file.getClassID(), FUID::fromTUID (classId));
        EXPECT_NE (file.getEntry (Vst::kComponentState), nullptr);

        char xml[4096] {};
        // The size goes in as the capacity and comes back as the number of bytes read; one byte is
        // held back for a terminating zero.
        int32 size = sizeof (xml) - 1;
        ASSERT_TRUE (file.readMetaInfo (xml, size));
        const std::string info (xml, static_cast<std::size_t> (size));
        EXPECT_NE (info.find ("id=\"Name\" value=\"" + std::string (preset.name) + "\""), std::string::npos) << info;
        EXPECT_NE (info.find ("id=\"MusicalCategory\" value=\"" + std::string (preset.category) + "\""),
                   std::string::npos)
            << info;
    }
}

TEST_F (FactoryPresetFiles, RestoringSetsExactlyTheTablesValuesAndLeavesCaptureOff)
{
    for (const auto& preset : tarv::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto instance = activeInstance();
        ASSERT_TRUE (loadPreset (*instance, preset));

        const auto state = instance->componentState();
        const auto restored = savedValues (state);
        const auto expected = expectedValues (defaults, preset);
        ASSERT_EQ (restored.size(), expected.size());
        for (const auto& [id, value] : expected)
            EXPECT_TRUE (sameFloat (restored.at (id), value)) << id << " is " << restored.at (id) << ", not " << value;

        EXPECT_EQ (restored.at ("capture"), 0.0);
        EXPECT_EQ (instance->controller().getParamNormalized (vst3IdOf ("capture")), 0.0);
        // This is the 32-bit float nearest to 0.9, written out as a double.
        EXPECT_NE (std::string (state.begin(), state.end()).find ("uiScale=\"0.8999999761581421\""), std::string::npos)
            << "every preset keeps the default window scale";
    }
}

// A preset loaded while a loop plays is a state restore like any other: the
// loop stops at once and capture is off, so silence in is silence out.
TEST_F (FactoryPresetFiles, RestoringWhileALoopPlaysStopsTheLoop)
{
    const auto block = [] (float amplitude, int index)
    {
        vst3host::Channels audio (2, std::vector<float> (blockLength));
        // Counting samples across blocks keeps the sine continuous: block 1 starts at sample 64,
        // not at phase 0 again.
        for (int i = 0; i < blockLength; ++i)
            audio[0][static_cast<std::size_t> (i)] = audio[1][static_cast<std::size_t> (i)] =
                amplitude * static_cast<float> (std::sin (0.05 * (index * blockLength + i)));
        return audio;
    };
    const auto loudest = [] (const vst3host::Channels& audio)
    {
        float peak = 0.0f;
        for (const auto& channel : audio)
            for (float sample : channel)
                peak = std::max (peak, std::abs (sample));
        return peak;
    };

    for (const auto& preset : tarv::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto instance = activeInstance();
        vst3host::Channels output;
        int index = 0;
        for (; index < 800; ++index) // about a second of a tone
            ASSERT_EQ (instance->process (block (0.5f, index), output), kResultTrue);

        vst3host::ParameterChanges press;
        press.add (vst3IdOf ("capture"), 1.0);
        ASSERT_EQ (instance->process (block (0.5f, index++), output, { nullptr, &press }), kResultTrue);
        float looped = 0.0f;
        // 50 blocks cover 3200 samples, about 67 ms. The input is silent, so what sounds comes
        // from the loop; had it never sounded, the silence after the restore would prove nothing.
        for (int b = 0; b < 50; ++b)
        {
            ASSERT_EQ (instance->process (block (0.0f, index++), output), kResultTrue);
            looped = std::max (looped, loudest (output));
        }
        ASSERT_GT (looped, 0.1f) << "the loop plays over silence";

        ASSERT_TRUE (loadPreset (*instance, preset));
        EXPECT_EQ (instance->controller().getParamNormalized (vst3IdOf ("capture")), 0.0);
        ASSERT_EQ (instance->process (block (0.0f, index++), output), kResultTrue);
        // Exact zero in the first block after the restore leaves no room for a fade-out or a tail.
        EXPECT_EQ (loudest (output), 0.0f) << "the loop goes on after the restore";
    }
}
} // namespace
