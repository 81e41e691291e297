/*
 * Saves the state of one plug-in instance and loads it into another, then reads the result from
 * the second one's controller. Values reach the source as automation through process(), so an
 * instance has to be set up and active before its state is worth saving. The tests cover ordinary
 * parameters, the one that must not come back, two instances living side by side, and the bypass.
 */
#include "TarvBundle.h"
#include "Vst3ParameterId.h"

// A plain constant of the plug-in's: the suite still links nothing of it.
#include "../../source/processor/StateEnvelope.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
constexpr Vst::ParamID bypassId = 0x62797073; // 'byps'

// Compares backwards from the last byte. The size test has to come first, because std::equal would
// otherwise run past the front of a shorter state.
bool endsWith (const std::vector<std::uint8_t>& bytes, const std::string& suffix)
{
    return bytes.size() >= suffix.size() && std::equal (suffix.rbegin(), suffix.rend(), bytes.rbegin());
}

/** Normalised values a host might have automated, on the parameters' grids
    so that they come back exactly. */
struct Setting
{
    const char* id;
    double normalised;
};

// Each value differs from the parameter's default, so a restore that did nothing would fail.
const Setting performance[] {
    { "mix", 0.5 },         // 0.5 of 0..1
    { "start", 3.0 / 7.0 }, // choice "1/8"
    { "decay", 0.35 },      // 35 %
    { "filterMode", 0.5 },  // "High-pass"
    { "manualMode", 0.0 },  // automatic sweep
};

void addChanges (vst3host::ParameterChanges& changes, std::initializer_list<Setting> settings)
{
    for (const auto& s : settings)
        changes.add (vst3IdOf (s.id), s.normalised);
}

std::unique_ptr<vst3host::Vst3Instance> activeInstance (vst3host::Vst3TestHost& host)
{
    // GoogleTest's ASSERT macros return without a value, so a function with a result has to use
    // EXPECT.
    auto instance = host.createInstance();
    EXPECT_EQ (instance->setupProcessing (48000.0, 64), kResultTrue);
    EXPECT_EQ (instance->activate(), kResultTrue);
    return instance;
}

void processOnce (vst3host::Vst3Instance& instance, vst3host::ParameterChanges& changes)
{
    const vst3host::Channels input (2, std::vector<float> (64, 0.0f));
    vst3host::Channels output;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ (instance.process (input, output, { nullptr, &changes }), kResultTrue);
}
} // namespace

TEST_F (TarvBundle, ComponentStateRestoresTheParametersInAnotherInstance)
{
    auto source = activeInstance (host);
    vst3host::ParameterChanges changes;
    for (const auto& s : performance)
        addChanges (changes, { s });
    // Kept out of the table because it is expected to come back as 0, not as saved.
    addChanges (changes, { { "capture", 1.0 } });
    processOnce (*source, changes);

    const auto state = source->componentState();
    // Also guards the copy of the first four bytes below.
    ASSERT_GT (state.size(), 8u);
    std::uint32_t magic = 0;
    std::memcpy (&magic, state.data(), sizeof (magic));
    EXPECT_EQ (magic, tarv::stateBlobMagic) << "the framework's XML envelope";
    // Built from the whole range, so zero bytes in the binary header do not cut the text short.
    const std::string text (state.begin(), state.end());
    EXPECT_NE (text.find ("<TARV_STATE"), std::string::npos);

    auto restored = activeInstance (host);
    ASSERT_EQ (restored->setComponentState (state), kResultTrue);

    for (const auto& s : performance)
        EXPECT_NEAR (restored->controller().getParamNormalized (vst3IdOf (s.id)), s.normalised, 1.0e-6) << s.id;
    EXPECT_EQ (restored->controller().getParamNormalized (vst3IdOf ("capture")), 0.0)
        << "a restored project never starts with a loop held";
}

TEST_F (TarvBundle, TwoInstancesSaveAndRestoreIndependently)
{
    auto first = activeInstance (host);
    auto second = activeInstance (host);

    vst3host::ParameterChanges firstChanges, secondChanges;
    addChanges (firstChanges, { { "mix", 0.25 } });
    addChanges (secondChanges, { { "mix", 0.75 } });
    processOnce (*first, firstChanges);
    processOnce (*second, secondChanges);

    // Both states are taken after both instances have processed. If the two shared their value,
    // both states would hold the 0.75 written last, and the second instance would not read 0.25
    // below.
    const auto firstState = first->componentState();
    const auto secondState = second->componentState();

    // Swap the projects' states: each instance takes the other's value only.
    ASSERT_EQ (first->setComponentState (secondState), kResultTrue);
    ASSERT_EQ (second->setComponentState (firstState), kResultTrue);
    EXPECT_NEAR (first->controller().getParamNormalized (vst3IdOf ("mix")), 0.75, 1.0e-6);
    EXPECT_NEAR (second->controller().getParamNormalized (vst3IdOf ("mix")), 0.25, 1.0e-6);
}

TEST_F (TarvBundle, ComponentStateCarriesTheBypassToAnotherInstance)
{
    auto source = activeInstance (host);
    vst3host::ParameterChanges changes;
    changes.add (bypassId, 1.0);
    processOnce (*source, changes);

    // The framework appends its private record of the bypass to the
    // plug-in's own state, marked at the very end.
    const auto state = source->componentState();
    EXPECT_TRUE (endsWith (state, "JUCEPrivateData"));

    auto restored = host.createInstance();
    // Reading 0 first shows that the 1 below comes from the state.
    EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 0.0);

    ASSERT_EQ (restored->setComponentState (state), kResultTrue);
    EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 1.0);

    // The controller tells the host to re-read every parameter value.
    const auto events = restored->componentHandler().events();
    // Other events may be recorded too, and one restart call can combine several flags, hence the
    // search and the bit test.
    EXPECT_TRUE (std::any_of (events.begin(), events.end(),
                              [] (const auto& event)
                              {
                                  return event.call == vst3host::ComponentHandler::Call::restartComponent
                                         && (event.flags & Vst::kParamValuesChanged) != 0;
                              }));
}
