/*
 * Loads presets by name and by .vstpreset file into real processors and compares the parameter
 * values that result. The refusal test feeds an unknown name, an LV2 preset and cut-off file data,
 * and takes the values before and after to show that nothing moved.
 */
#include "processor/PresetState.h"
#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace
{
using tarv::test::ProcessorProbe;

juce::File presetsFolder() { return juce::File (TARV_PRESETS_DIR); }

juce::File vst3File (const tarv::FactoryPreset& preset)
{
    return presetsFolder().getChildFile ("vst3").getChildFile (juce::String (preset.name) + ".vstpreset");
}

// Values come in the order of parameterIds, so two results can be compared element by element.
std::vector<float> values (TarvProcessor& processor)
{
    std::vector<float> result;
    for (const char* id : tarv::parameterIds)
        result.push_back (processor.parameterState().getRawParameterValue (id)->load());
    return result;
}

// A preset file and the preset of the same name load to the same values,
// whichever a user names.
TEST (PresetFileLoading, EveryVst3FileLoadsToItsPresetsValues)
{
    for (const auto& preset : tarv::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Fresh processors for each preset keep values of the previous one from hiding a missing
        // value.
        TarvProcessor byName, byFile;
        EXPECT_EQ (tarv::loadPresetByNameOrFile (byName, preset.name), "");
        EXPECT_EQ (tarv::loadPresetByNameOrFile (byFile, vst3File (preset).getFullPathName()), "");
        EXPECT_EQ (values (byFile), values (byName));
        EXPECT_TRUE (ProcessorProbe::isResetPending (byFile)) << "a preset is loaded as a state restore";
    }
}

TEST (PresetFileLoading, NamesOutsideTheTableAndOtherFilesAreRefusedAndChangeNothing)
{
    TarvProcessor processor;
    // Moving a parameter first makes a refused load visible if it still reset the values.
    processor.parameterState().getParameter ("crush")->setValueNotifyingHost (0.5f);
    const auto before = values (processor);

    const auto unknown = tarv::loadPresetByNameOrFile (processor, "Dub Thro");
    EXPECT_TRUE (unknown.contains ("\"Dub Thro\" is neither a factory preset")) << unknown;
    EXPECT_TRUE (unknown.contains ("Dub Throw, ")) << "the error lists the presets: " << unknown;

    const auto turtle = presetsFolder().getChildFile ("lv2/dub-throw.ttl").getFullPathName();
    EXPECT_TRUE (tarv::loadPresetByNameOrFile (processor, turtle).contains ("is not a .vstpreset file"));

    juce::MemoryBlock truncated;
    ASSERT_TRUE (vst3File (tarv::factoryPresets().front()).loadFileAsData (truncated));
    // The block holds the whole file; the size passed with the pointer is what cuts it short. The
    // sizes run from no data at all to a file that lacks its last 100 bytes.
    for (const size_t size : { size_t { 0 }, size_t { 4 }, size_t { 48 }, truncated.getSize() - 100 })
        EXPECT_EQ (tarv::vst3PresetComponentState ({ truncated.getData(), size }).getSize(), 0u) << size;

    EXPECT_EQ (values (processor), before);
}
} // namespace
