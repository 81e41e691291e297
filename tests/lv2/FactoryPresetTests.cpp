/*
 * Checks the factory presets through the built LV2 bundle, with the preset table as the source of
 * the expected values. One test compares the URIs and labels that the host lists; the other loads
 * each preset into an instance, saves the state and compares the saved parameters. Parameters that
 * a preset does not name are expected at the values a fresh instance saves.
 */
#include "Lv2Bundle.h"
#include "StateText.h"

// The preset table is plain C++; the suite links nothing of the plug-in.
#include "../../source/processor/FactoryPresets.h"

#include <algorithm>
#include <cmath>

// The factory presets as an LV2 host finds them: listed in the bundle for
// the plug-in, beside the framework's "Default", and applied through lilv.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 256;

std::string presetUri (const tarv::FactoryPreset& preset)
{
    return lv2PluginUri() + ":preset:" + tarv::presetSlug (preset.name);
}

// Compares in single precision. The tolerance is relative to b above 1 and a flat 1e-6 below it,
// so 40 may be off by about 4e-5.
bool sameFloat (double a, double b)
{
    return std::abs (static_cast<float> (a) - static_cast<float> (b))
           <= 1.0e-6f * std::max (1.0f, std::abs (static_cast<float> (b)));
}
} // namespace

TEST_F (TarvLv2Bundle, BundleListsEveryFactoryPresetWithItsNameBesidesTheDefault)
{
    std::vector<std::string> expected { lv2PluginUri() + ":preset1" }; // the framework's "Default"
    for (const auto& preset : tarv::factoryPresets())
        expected.push_back (presetUri (preset));
    // The vectors are compared element by element, so sorting keeps the table's own order from
    // mattering.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (host.presets(), expected);

    EXPECT_EQ (host.presetLabel (lv2PluginUri() + ":preset1"), "Default");
    for (const auto& preset : tarv::factoryPresets())
        EXPECT_EQ (host.presetLabel (presetUri (preset)), preset.name);
}

TEST_F (TarvLv2Bundle, FactoryPresetsRestoreTheTablesValuesWithCaptureOff)
{
    // The defaults come from the plug-in itself, from an instance that has processed nothing, so
    // no second list of them has to be kept here.
    const auto fresh = host.createInstance (sampleRate, blockLength);
    const auto defaults = lv2test::stateXml (fresh->stateString (fresh->saveState()));
    ASSERT_FALSE (defaults.empty());

    for (const auto& preset : tarv::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // An instance that a performance has moved away from the defaults.
        const auto instance = host.createInstance (sampleRate, blockLength);
        const lv2host::Channels silence (2, std::vector<float> (blockLength, 0.0f));
        lv2host::Channels output;
        // Parameter changes travel as events of a processed block, so a silent block is run to
        // deliver them. Without it the instance would still be at its defaults, and a preset that
        // failed to reset these two could go unnoticed.
        instance->process (silence, output,
                           { { host.parameterUri ("crush"), 0.9f }, { host.parameterUri ("tighten"), 40.0f } });

        host.loadPreset (*instance, presetUri (preset));
        const auto xml = lv2test::stateXml (instance->stateString (instance->saveState()));
        ASSERT_FALSE (xml.empty());
        for (const char* id :
             { "capture", "start",  "end",        "sweep",     "mix",      "crush",   "output", "host",
               "tempo",   "cutoff", "drive",      "chorus",    "phaser",   "delay",   "room",   "manualMode",
               "tighten", "decay",  "filterMode", "resonance", "roomTime", "roomTone" })
        {
            // Starts from the default and lets the preset's entry replace it. A parameter missing
            // from the preset must therefore return to its default and not keep a performed value
            // such as crush at 0.9.
            auto expected = lv2test::savedParameter (defaults, id);
            ASSERT_TRUE (expected.has_value()) << id;
            for (const auto& value : preset.values)
                if (value.id == std::string (id))
                    expected = value.value;
            const auto restored = lv2test::savedParameter (xml, id);
            ASSERT_TRUE (restored.has_value()) << id;
            EXPECT_TRUE (sameFloat (*restored, *expected)) << id << " is " << *restored << ", not " << *expected;
        }
        // Independent of the table: a preset entry that switched capture on would pass the loop
        // but fail here.
        EXPECT_EQ (lv2test::savedParameter (xml, "capture"), 0.0);
    }
}
