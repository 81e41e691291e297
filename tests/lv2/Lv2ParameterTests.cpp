#include "Lv2Bundle.h"
#include "Performance.h"
#include "StateText.h"

#include "Vst3ParameterId.h"
#include "Vst3Strings.h"
#include "HostPerformer.h"
#include "Vst3TestHost.h"

#include <lv2/core/lv2.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 64;

/** Sends one value, plays a block and reads the value back from the saved
    state, as the plug-in keeps it. */
std::optional<double> valueAfterSetting (lv2host::Lv2TestHost& host, lv2host::Lv2Instance& instance,
                                         const std::string& id, float value, float* peak = nullptr)
{
    const lv2host::Channels input (2, std::vector<float> (blockLength, 0.5f));
    lv2host::Channels output;
    instance.process (input, output, { { host.parameterUri (id), value } });
    if (peak != nullptr)
        for (const auto& channel : output)
            for (const float y : channel)
                *peak = std::isfinite (y) ? std::max (*peak, std::abs (y)) : std::numeric_limits<float>::infinity();
    return lv2test::savedParameter (lv2test::stateXml (instance.stateString (instance.saveState())), id);
}

std::string idOf (const lv2host::Lv2TestHost& host, const std::string& uri)
{
    return uri.substr (host.parameterUri ("").size());
}
} // namespace

TEST_F (TarvLv2Bundle, EveryScalePointSelectsItsOwnChoice)
{
    // A host that offers the scale points as a menu sends the chosen point's
    // value; the plug-in must land on the entry of that label. Which index
    // a label stands for, the VST3 controller says from the same text.
    vst3host::Vst3TestHost vst3 (vst3BundlePath());
    const auto controller = vst3.createInstance();
    const auto instance = host.createInstance (sampleRate, blockLength);

    int parametersWithPoints = 0;
    for (const auto& uri : host.writableParameters())
    {
        const auto points = host.scalePoints (uri);
        if (points.empty())
            continue;
        ++parametersWithPoints;

        const auto id = idOf (host, uri);
        const auto vst3Id = vst3IdOf (id.c_str());
        int stepCount = 0;
        for (const auto& info : controller->parameters())
            if (info.id == vst3Id)
                stepCount = info.stepCount;
        ASSERT_EQ (static_cast<int> (points.size()), stepCount + 1) << id << ": one point per choice";

        for (const auto& point : points)
        {
            SCOPED_TRACE (id + " \"" + point.label + "\" at " + lv2test::exactText (point.value));
            Steinberg::Vst::String128 label {};
            vst3host::copyToString128 (point.label.c_str(), label);
            Steinberg::Vst::ParamValue normalised = -1.0;
            ASSERT_EQ (controller->controller().getParamValueByString (vst3Id, label, normalised),
                       Steinberg::kResultTrue);
            const double index = std::round (normalised * stepCount);
            EXPECT_EQ (point.value, index);

            // The state never keeps a capture on, so it cannot show one.
            if (id != "capture")
                EXPECT_EQ (valueAfterSetting (host, *instance, id, point.value), index);
        }
    }
    EXPECT_EQ (parametersWithPoints, 6) << "capture, start, end, host, manualMode and filterMode";
}

TEST_F (TarvLv2Bundle, OutOfRangeAndNonFiniteValuesAreClampedAndTheOutputStaysFinite)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto minimum = [&] (const char* id)
    { return host.parameterNumber (host.parameterUri (id), LV2_CORE__minimum); };
    const auto maximum = [&] (const char* id)
    { return host.parameterNumber (host.parameterUri (id), LV2_CORE__maximum); };

    struct Case
    {
        const char* id;
        float sent;
        double expected;
    };
    const Case cases[] = {
        { "mix", 5.0f, maximum ("mix") },
        { "mix", -3.0f, minimum ("mix") },
        { "output", 100.0f, maximum ("output") },
        { "cutoff", 1.0e9f, maximum ("cutoff") },
        { "cutoff", -infinity, minimum ("cutoff") },
        { "tempo", infinity, maximum ("tempo") },
        { "start", 42.0f, maximum ("start") },
        { "start", -1.0f, minimum ("start") },
        { "filterMode", 3.5f, maximum ("filterMode") },
        { "resonance", std::numeric_limits<float>::max(), maximum ("resonance") },
    };

    const auto instance = host.createInstance (sampleRate, blockLength);
    valueAfterSetting (host, *instance, "capture", 1.0f); // a loop plays, so every control matters

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " sent " + lv2test::exactText (c.sent));
        float peak = 0.0f;
        EXPECT_EQ (valueAfterSetting (host, *instance, c.id, c.sent, &peak), c.expected);
        EXPECT_LT (peak, validation::outputBound) << "finite, and within the loudest output any setting gives";
    }

    // NaN is no number to clamp: the plug-in plays on with finite output,
    // and the next good value takes over.
    for (const char* id : { "mix", "cutoff", "tempo", "decay", "roomTime" })
    {
        SCOPED_TRACE (std::string (id) + " sent NaN");
        float peak = 0.0f;
        valueAfterSetting (host, *instance, id, std::numeric_limits<float>::quiet_NaN(), &peak);
        EXPECT_LT (peak, validation::outputBound);
        EXPECT_EQ (valueAfterSetting (host, *instance, id, maximum (id), &peak), maximum (id));
        EXPECT_LT (peak, validation::outputBound);
    }
}
