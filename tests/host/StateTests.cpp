#include "TarvBundle.h"

#include <algorithm>
#include <string>

using namespace Steinberg;

namespace
{
constexpr Vst::ParamID bypassId = 0x62797073; // 'byps'

bool endsWith (const std::vector<std::uint8_t>& bytes, const std::string& suffix)
{
    return bytes.size() >= suffix.size() && std::equal (suffix.rbegin(), suffix.rend(), bytes.rbegin());
}
} // namespace

TEST_F (TarvBundle, ComponentStateCarriesTheBypassToAnotherInstance)
{
    auto source = host.createInstance();
    ASSERT_EQ (source->setupProcessing (48000.0, 64), kResultTrue);
    ASSERT_EQ (source->activate(), kResultTrue);

    vst3host::ParameterChanges changes;
    changes.add (bypassId, 1.0);
    const vst3host::Channels input (2, std::vector<float> (64, 0.0f));
    vst3host::Channels output;
    ASSERT_EQ (source->process (input, output, { nullptr, &changes }), kResultTrue);

    // The framework appends its private record of the bypass to the
    // plug-in's own state, marked at the very end.
    const auto state = source->componentState();
    EXPECT_TRUE (endsWith (state, "JUCEPrivateData"));

    auto restored = host.createInstance();
    EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 0.0);

    ASSERT_EQ (restored->setComponentState (state), kResultTrue);
    EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 1.0);

    // The controller tells the host to re-read every parameter value.
    const auto events = restored->componentHandler().events();
    EXPECT_TRUE (std::any_of (events.begin(), events.end(), [] (const auto& event)
    {
        return event.call == vst3host::ComponentHandler::Call::restartComponent
            && (event.flags & Vst::kParamValuesChanged) != 0;
    }));
}
