/*
 * Checks the parameter list a host sees against a table written out by hand, so a changed ID,
 * title, range, default or order fails here. The fixture creates one instance per test, and most
 * tests only question its controller. The last test goes the whole way: automation enters through
 * process(), the component's state is handed to the controller, and the controller's values show
 * what the processor made of it.
 */
#include "TarvBundle.h"
#include "Vst3ParameterId.h"
#include "Vst3Strings.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>

using namespace Steinberg;

namespace
{
/** The normalised position of a plain value: ((v - start) / (end - start))^skew. */
double normalised (double value, double start, double end, double skew = 1.0)
{
    // For the sweep default of 8 beats: (8 - 0.25) / (32 - 0.25) is about 0.244, and its square
    // root, skew 0.5, about 0.494. The value must not lie below start, because pow() of a negative
    // base with a fractional exponent is not a number.
    return std::pow ((value - start) / (end - start), skew);
}

struct ExpectedParameter
{
    const char* id;
    const char* title;
    double defaultNormalised;
    int stepCount; // choices and bools step through their states; floats are continuous
};

// A choice is normalised by its index over 0 to 7, so index 2 becomes 2/7, and eight choices make
// seven steps.
constexpr int noteLengths = 8; // "1 bar" to "1/128"

// The parameter table in host order, with each default as the host sees it.
const ExpectedParameter expectedParameters[] = {
    { "capture", "Capture loop", 0.0, 1 },
    { "start", "Initial loop", normalised (2, 0, noteLengths - 1), noteLengths - 1 }, // "1/4"
    { "end", "Minimum loop", normalised (6, 0, noteLengths - 1), noteLengths - 1 },   // "1/64"
    { "sweep", "Contract over beats", normalised (8, 0.25, 32, 0.5), 0 },
    { "mix", "Wet mix", 1.0, 0 },
    { "crush", "Bit crush", 0.0, 0 },
    { "output", "Output dB", normalised (0, -24, 6), 0 },
    { "host", "Follow host tempo", 1.0, 1 },
    { "tempo", "Manual BPM", normalised (120, 30, 300), 0 },
    { "cutoff", "Filter cutoff Hz", normalised (20000, 20, 20000, 0.3), 0 },
    { "drive", "Drive", 0.0, 0 },
    { "chorus", "Chorus", 0.0, 0 },
    { "phaser", "Phaser", 0.0, 0 },
    { "delay", "Ping pong delay", 0.0, 0 },
    { "room", "Room reverb", 0.0, 0 },
    { "manualMode", "Manual loop control", 1.0, 1 },
    { "tighten", "Loop tighten %", 0.0, 0 },
    { "decay", "Repeat decay %", 1.0, 0 },
    { "filterMode", "Filter mode", 0.0, 2 }, // three modes
    { "resonance", "Filter resonance", 0.0, 0 },
    { "roomTime", "Room time seconds", normalised (1.8, 0.3, 6, 0.5), 0 },
    { "roomTone", "Room brightness", 0.5, 0 },
};

constexpr Vst::ParamID bypassId = 0x62797073;  // 'byps'
constexpr Vst::ParamID programId = 0x70727374; // 'prst', the framework's program parameter

// Parameter values are single precision inside the plug-in.
constexpr double floatTolerance = 1.0e-6;

class TarvParameters : public TarvBundle
{
protected:
    // The base class's host is constructed before this member and destroyed after it, so the
    // instance is released while the bundle is still loaded.
    std::unique_ptr<vst3host::Vst3Instance> instance = host.createInstance();
};
} // namespace

TEST (TarvParameterIds, DerivedFromTheStringIds)
{
    // The two IDs that hosts have stored since the first release.
    EXPECT_EQ (vst3IdOf ("capture"), 552585030u);
    // VST3 leaves plug-in parameters the IDs up to 0x7FFFFFFF, so the top bit has to be clear.
    EXPECT_EQ (vst3IdOf ("capture") & 0x80000000u, 0u);
}

TEST_F (TarvParameters, HostSeesTheTwentyTwoParametersThenBypass)
{
    const auto parameters = instance->parameters();
    // The extra one is the bypass. A wrong count must end the test here, since the loop indexes
    // the list by the table's size.
    ASSERT_EQ (parameters.size(), std::size (expectedParameters) + 1);

    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& info = parameters[i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (info.id, vst3IdOf (expected.id));
        EXPECT_EQ (vst3host::toUtf8 (info.title), expected.title);
        EXPECT_EQ (vst3host::toUtf8 (info.units), ""); // units are part of the titles
        EXPECT_EQ (info.stepCount, expected.stepCount);
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultNormalised, floatTolerance);
        // Comparing the whole flag word also rules out extra flags, such as read-only or hidden.
        EXPECT_EQ (info.flags, Vst::ParameterInfo::kCanAutomate);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
    }

    const auto& bypass = parameters.back();
    EXPECT_EQ (bypass.id, bypassId);
    EXPECT_EQ (vst3host::toUtf8 (bypass.title), "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_EQ (bypass.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
}

TEST_F (TarvParameters, FreshInstanceStandsAtTheDefaults)
{
    // Nothing is processed first. The instance's constructor has already handed the component's
    // state to the controller, so the defaults must also survive that exchange.
    auto& controller = instance->controller();

    for (const auto& expected : expectedParameters)
        EXPECT_NEAR (controller.getParamNormalized (vst3IdOf (expected.id)), expected.defaultNormalised, floatTolerance)
            << expected.id;

    EXPECT_EQ (controller.getParamNormalized (bypassId), 0.0);
}

TEST_F (TarvParameters, NoProgramParameterForTheSingleProgram)
{
    for (const auto& info : instance->parameters())
    {
        // The ID, the title and the flag are checked separately, so a program parameter would be
        // noticed even under another ID or name.
        EXPECT_NE (info.id, programId);
        EXPECT_NE (vst3host::toUtf8 (info.title), "Program");
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0);
    }

    // The framework still publishes a program list holding the one program.
    const auto units = instance->controllerInterface<Vst::IUnitInfo>();
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (vst3host::toUtf8 (name), "Default");
}

TEST_F (TarvParameters, NoMidiControllerIsMappedToAParameter)
{
    const auto mapping = instance->controllerInterface<Vst::IMidiMapping>();
    ASSERT_TRUE (mapping);

    // Counting first gives a single failure with the number of mappings, instead of one for each
    // channel and controller pair.
    int mapped = 0;

    for (int16 channel = 0; channel < 16; ++channel)
    {
        for (Vst::CtrlNumber controllerNumber = 0; controllerNumber < Vst::kCountCtrlNumber; ++controllerNumber)
        {
            Vst::ParamID id = 0;

            if (mapping->getMidiControllerAssignment (0, channel, controllerNumber, id) == kResultTrue)
                ++mapped;
        }
    }

    EXPECT_EQ (mapped, 0);
}

TEST_F (TarvParameters, AutomationReachesTheProcessorOnItsGrid)
{
    const auto mix = vst3IdOf ("mix");
    const auto sweep = vst3IdOf ("sweep");

    ASSERT_EQ (instance->setupProcessing (48000.0, 256), kResultTrue);
    ASSERT_EQ (instance->activate(), kResultTrue);

    // All three changes travel in the same block. The sweep's point lies at sample 100 of 256, the
    // others at offset 0.
    vst3host::ParameterChanges changes;
    changes.add (mix, 0.123456);
    changes.add (sweep, 0.5, 100);
    changes.add (bypassId, 1.0);

    // Silence is enough, because only parameter values are checked afterwards.
    const vst3host::Channels input (2, std::vector<float> (256, 0.0f));
    vst3host::Channels output;
    ASSERT_EQ (instance->process (input, output, { nullptr, &changes }), kResultTrue);

    // As on a project load, the host hands the controller the component's
    // state; the framework's controller then reads the processor's values.
    instance->syncController();

    // The tolerance is fine enough to prove the snapping: unsnapped, mix would be off by 0.003456,
    // and sweep would read 0.5 instead of sqrt (8 / 31.75), about 0.502.
    auto& controller = instance->controller();
    EXPECT_NEAR (controller.getParamNormalized (mix), 0.12, floatTolerance); // snapped to the 0.01 grid
    // 0.5 is 8.1875 beats before snapping to the quarter-beat grid, 8.25 after.
    EXPECT_NEAR (controller.getParamNormalized (sweep), normalised (8.25, 0.25, 32, 0.5), floatTolerance);
    EXPECT_EQ (controller.getParamNormalized (bypassId), 1.0);
}
