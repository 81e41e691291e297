#include "ParameterChanges.h"
#include "TarvBundle.h"
#include "Vst3ParameterId.h"

#include <string>
#include <vector>

using namespace Steinberg;

// A project saved with the plug-in built on one framework must open with
// the plug-in built on the other: a user's upgrade changes nothing. The
// build that knows both bundles (scripts/test.sh's JUCE 7.0.12 stage) names
// the other one in TARV_OTHER_VST3_BUNDLE_PATH.

namespace
{
constexpr Vst::ParamID bypassId = 0x62797073; // 'byps', the framework's own

/** Normalised values on the parameters' grids, so that they come back exactly. */
struct Setting
{
    Vst::ParamID id;
    double normalised;
};

const std::vector<Setting> performance {
    { vst3IdOf ("mix"), 0.5 },         // 0.5 of 0..1
    { vst3IdOf ("start"), 3.0 / 7.0 }, // choice "1/8"
    { vst3IdOf ("decay"), 0.35 },      // 35 %
    { vst3IdOf ("filterMode"), 0.5 },  // "High-pass"
    { bypassId, 1.0 },                 // kept in the framework's private trailer
};

std::unique_ptr<vst3host::Vst3Instance> activeInstance (vst3host::Vst3TestHost& host)
{
    auto instance = host.createInstance();
    EXPECT_EQ (instance->setupProcessing (48000.0, 64), kResultTrue);
    EXPECT_EQ (instance->activate(), kResultTrue);
    return instance;
}

std::vector<std::uint8_t> stateAfterPerformance (const std::string& bundle)
{
    vst3host::Vst3TestHost host { bundle };
    auto instance = activeInstance (host);

    vst3host::ParameterChanges changes;
    for (const auto& setting : performance)
        changes.add (setting.id, setting.normalised);

    const vst3host::Channels input (2, std::vector<float> (64, 0.0f));
    vst3host::Channels output;
    EXPECT_EQ (instance->process (input, output, { nullptr, &changes }), kResultTrue);
    return instance->componentState();
}

/** Restores the state in a fresh instance of the bundle, checks the
    parameters, and returns what that instance saves again. */
std::vector<std::uint8_t> restoredAndSavedAgain (const std::string& bundle, const std::vector<std::uint8_t>& state)
{
    vst3host::Vst3TestHost host { bundle };
    auto instance = activeInstance (host);
    EXPECT_EQ (instance->setComponentState (state), kResultTrue);

    for (const auto& setting : performance)
        EXPECT_NEAR (instance->controller().getParamNormalized (setting.id), setting.normalised, 1.0e-6) << setting.id;

    return instance->componentState();
}
} // namespace

TEST (TarvAcrossFrameworks, AStateSavedOnEitherFrameworkRestoresOnTheOtherAndSavesTheSameBytes)
{
    const std::string other = TARV_OTHER_VST3_BUNDLE_PATH;
    if (other.empty())
        GTEST_SKIP() << "no bundle built on the other framework: configure with -DTARV_OTHER_VST3_BUNDLE=<its .vst3>";

    const std::pair<std::string, std::string> directions[] = { { tarvBundlePath(), other },
                                                               { other, tarvBundlePath() } };

    for (const auto& [from, to] : directions)
    {
        SCOPED_TRACE ("saved by " + from + ", restored by " + to);
        const auto saved = stateAfterPerformance (from);
        EXPECT_EQ (restoredAndSavedAgain (to, saved), saved);
    }
}
