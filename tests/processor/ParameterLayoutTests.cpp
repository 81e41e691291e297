/*
 * Pins the parameter list a host sees: order, identity, defaults, kinds, ranges and the mapping
 * between the normalised 0..1 value and the plain value. Each test builds a fresh processor, so
 * values set in one can't leak into another. Lookups by id go through one throwing helper, and
 * writes go through the parameter objects, after which the tests read the plain value back from
 * the processor's state. The last test compares the skewed mappings with the framework's own
 * range, built from the same numbers.
 */
#include "processor/TarvProcessor.h"
#include "support/RawParameterValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
// Matched to the host's list by position alone, so a new parameter needs its row at the same index
// and the count in the first test raised.
struct ParameterRow
{
    const char* id;
    const char* name;
    float defaultValue; // plain value: choice index, 0/1 for bools
};

// Host order and defaults as hosts must see them.
const ParameterRow expectedParameters[] {
    { "capture", "Capture loop", 0.0f },
    { "start", "Initial loop", 2.0f },
    { "end", "Minimum loop", 6.0f },
    { "sweep", "Contract over beats", 8.0f },
    { "mix", "Wet mix", 1.0f },
    { "crush", "Bit crush", 0.0f },
    { "output", "Output dB", 0.0f },
    { "host", "Follow host tempo", 1.0f },
    { "tempo", "Manual BPM", 120.0f },
    { "cutoff", "Filter cutoff Hz", 20000.0f },
    { "drive", "Drive", 0.0f },
    { "chorus", "Chorus", 0.0f },
    { "phaser", "Phaser", 0.0f },
    { "delay", "Ping pong delay", 0.0f },
    { "room", "Room reverb", 0.0f },
    { "manualMode", "Manual loop control", 1.0f },
    { "tighten", "Loop tighten %", 0.0f },
    { "decay", "Repeat decay %", 100.0f },
    { "filterMode", "Filter mode", 0.0f },
    { "resonance", "Filter resonance", 0.0f },
    { "roomTime", "Room time seconds", 1.8f },
    { "roomTone", "Room brightness", 0.5f },
};

// Throws on an unknown id instead of returning null, so a renamed parameter fails the test with
// its id and callers can use the reference unchecked.
juce::RangedAudioParameter& parameter (TarvProcessor& p, const char* id)
{
    auto* param = p.parameterState().getParameter (id);
    if (param == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *param;
}

void setNormalised (TarvProcessor& p, const char* id, float normalised)
{
    parameter (p, id).setValueNotifyingHost (normalised);
}

TEST (ParameterLayout, HostsSeeTheParametersInOrderWithTheirDefaults)
{
    TarvProcessor processor;
    const auto& params = processor.getParameters();
    // The loop indexes the table of 22 rows by i, so another count has to stop the test here
    // before it reads past the end.
    ASSERT_EQ (params.size(), 22);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id) << i;
        EXPECT_EQ (ranged->getName (100), row.name) << row.id;
        EXPECT_EQ (ranged->getVersionHint(), 0) << row.id;
        EXPECT_EQ (ranged->getLabel(), "") << row.id;
        EXPECT_TRUE (ranged->isAutomatable()) << row.id;
        // getDefaultValue is normalised, so it is converted back before comparing: index 2 of the
        // 8 note lengths is 2/7 in 0..1 and comes back as 2. The float comparison allows for
        // rounding on that round trip.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue) << row.id;
        // Looks the value up by index rather than by id, so this also ties the index to the host
        // order.
        EXPECT_FLOAT_EQ (tarv::test::rawValue (processor, static_cast<std::size_t> (i)).load(), row.defaultValue)
            << row.id;
    }
}

TEST (ParameterLayout, KindsAndChoiceLists)
{
    TarvProcessor processor;
    const juce::StringArray noteLengths { "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" };

    // Order matters as much as the text, since the plain value is an index: the default 2 of start
    // means 1/4 and the default 6 of end means 1/64.
    for (auto id : { "start", "end" })
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, noteLengths) << id;
    }

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, "filterMode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Low-pass", "High-pass", "Band-pass" }));

    for (auto id : { "capture", "host", "manualMode" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameter (processor, id)), nullptr) << id;
}

struct RangeRow
{
    const char* id;
    float start, end, interval, skew;
};

TEST (ParameterLayout, FloatRanges)
{
    TarvProcessor processor;
    // These 16 rows, with the three choices and three switches checked above, account for all 22
    // parameters.
    const RangeRow rows[] {
        { "sweep", 0.25f, 32.0f, 0.25f, 0.5f },  { "mix", 0.0f, 1.0f, 0.01f, 1.0f },
        { "crush", 0.0f, 1.0f, 0.01f, 1.0f },    { "output", -24.0f, 6.0f, 0.01f, 1.0f },
        { "tempo", 30.0f, 300.0f, 0.01f, 1.0f }, { "cutoff", 20.0f, 20000.0f, 1.0f, 0.3f },
        { "drive", 0.0f, 1.0f, 0.01f, 1.0f },    { "chorus", 0.0f, 1.0f, 0.01f, 1.0f },
        { "phaser", 0.0f, 1.0f, 0.01f, 1.0f },   { "delay", 0.0f, 1.0f, 0.01f, 1.0f },
        { "room", 0.0f, 1.0f, 0.01f, 1.0f },     { "tighten", 0.0f, 100.0f, 0.01f, 1.0f },
        { "decay", 0.0f, 100.0f, 0.01f, 1.0f },  { "resonance", 0.0f, 1.0f, 0.01f, 1.0f },
        { "roomTime", 0.3f, 6.0f, 0.01f, 0.5f }, { "roomTone", 0.0f, 1.0f, 0.01f, 1.0f },
    };

    for (const auto& row : rows)
    {
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (&parameter (processor, row.id));
        ASSERT_NE (param, nullptr) << row.id;
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_EQ (range.interval, row.interval) << row.id;
        EXPECT_EQ (range.skew, row.skew) << row.id;
        EXPECT_FALSE (range.symmetricSkew) << row.id;
    }
}

TEST (ParameterLayout, FloatValuesSnapToTheirGrid)
{
    TarvProcessor processor;
    auto raw = [&] (const char* id) { return processor.parameterState().getRawParameterValue (id)->load(); };

    // The skew of 0.5 squares the position: 0.25 + 31.75 * 0.25 = 8.1875. Steps count from the
    // range start, so 31.75 steps of 0.25 round to 32, giving 8.25.
    setNormalised (processor, "sweep", 0.5f);
    EXPECT_FLOAT_EQ (raw ("sweep"), 8.25f) << "8.1875 before snapping to quarter beats";

    auto& sweep = parameter (processor, "sweep");
    // The inverse takes the square root: (8 - 0.25) / 31.75 is about 0.244, whose root is about
    // 0.494.
    EXPECT_NEAR (sweep.convertTo0to1 (8.0f), 0.49f, 0.005f);

    setNormalised (processor, "cutoff", 0.5f);
    // The range starts at 20, itself whole, so steps of 1 land on whole numbers; the middle of the
    // travel comes to about 2002.
    EXPECT_EQ (raw ("cutoff"), std::round (raw ("cutoff"))) << "whole hertz";
    EXPECT_FLOAT_EQ (parameter (processor, "cutoff").convertTo0to1 (20000.0f), 1.0f);

    EXPECT_NEAR (parameter (processor, "roomTime").convertTo0to1 (1.8f), 0.51f, 0.005f);
    setNormalised (processor, "roomTime", 0.333f);
    // 0.01 has no exact binary form, so the scaled value is only near a whole number: 0.333 gives
    // about 0.932, which snaps to 0.93.
    EXPECT_NEAR (raw ("roomTime") * 100.0f, std::round (raw ("roomTime") * 100.0f), 1.0e-3f) << "hundredths";
}

TEST (ParameterLayout, ChoicesAcceptOnlyTheirIndices)
{
    TarvProcessor processor;
    auto raw = [&] (const char* id) { return processor.parameterState().getRawParameterValue (id)->load(); };

    // The ends of 0..1 map to the first and last index, the last being one less than the number of
    // choices: 7 of 8 here, 2 of 3 for the filter mode.
    setNormalised (processor, "start", 1.0f);
    EXPECT_EQ (raw ("start"), 7.0f);
    setNormalised (processor, "start", 0.0f);
    EXPECT_EQ (raw ("start"), 0.0f);
    setNormalised (processor, "filterMode", 1.0f);
    EXPECT_EQ (raw ("filterMode"), 2.0f);
}
} // namespace

namespace
{
struct SkewedRow
{
    const char* id;
    float start, end, interval, skew;
};

// The skewed parameters, with the framework's range that they had before
// their conversions moved to the engine's maths.
const SkewedRow skewedParameters[] {
    { "sweep", 0.25f, 32.0f, 0.25f, 0.5f },
    { "cutoff", 20.0f, 20000.0f, 1.0f, 0.3f },
    { "roomTime", 0.3f, 6.0f, 0.01f, 0.5f },
};

TEST (ParameterLayout, SkewedRangesKeepTheFrameworksShapeAndWhatHostsSee)
{
    TarvProcessor processor;
    for (const auto& row : skewedParameters)
    {
        SCOPED_TRACE (row.id);
        auto& param = parameter (processor, row.id);
        // Built without conversion functions of its own, so it uses the framework's built-in skew
        // maths as the reference.
        const juce::NormalisableRange<float> framework (row.start, row.end, row.interval, row.skew);
        const auto& range = param.getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        // Takes its default as a plain value from the parameter under test, so the default check
        // below compares how the two normalise the same value, not the value itself.
        const juce::AudioParameterFloat referenceFloat (juce::ParameterID { row.id, 0 }, param.getName (100), framework,
                                                        param.convertFrom0to1 (param.getDefaultValue()));
        // The framework's float parameter makes getNumSteps, getDefaultValue and getText private
        // overrides; they can be called through the base class.
        const juce::RangedAudioParameter& reference = referenceFloat;
        EXPECT_EQ (param.getNumSteps(), reference.getNumSteps());
        EXPECT_EQ (param.getDefaultValue(), reference.getDefaultValue());

        // Every 4099th float of 0..1: the snapped plain value and its text are
        // the framework's (an exact tie of the snapping would be the only
        // exception, and none occurs); the normalised value of a plain one
        // is within an ulp or two of the framework's.
        int textDifferences = 0;
        // Non-negative floats sort like their bit patterns, and 0x3f800000 is 1.0f, so stepping
        // the bits walks upwards through about 260,000 values, densest near 0. The stride steps
        // over 1.0f itself, so the upper end is covered by the checks after the loop.
        for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 4099)
        {
            float normalised;
            std::memcpy (&normalised, &bits, sizeof normalised);
            const float plain = param.convertFrom0to1 (normalised);
            // The range's own conversion doesn't snap, while the parameter's does, so the snap is
            // added to compare like with like.
            const float expected = framework.snapToLegalValue (framework.convertFrom0to1 (normalised));
            // Adds 1 when the texts differ. Each side normalises its own plain value first, as
            // getText takes a 0..1 value.
            textDifferences += param.getText (param.convertTo0to1 (plain), 100)
                               != reference.getText (reference.convertTo0to1 (expected), 100);
            EXPECT_EQ (plain, expected) << normalised;
            EXPECT_NEAR (param.convertTo0to1 (plain), framework.convertTo0to1 (expected), 2.5e-7f) << plain;
        }
        EXPECT_EQ (textDifferences, 0);
        // Exact at both ends and in both directions, so a move over the full travel reaches the
        // limits.
        EXPECT_EQ (param.convertFrom0to1 (0.0f), row.start);
        EXPECT_EQ (param.convertFrom0to1 (1.0f), row.end);
        EXPECT_EQ (param.convertTo0to1 (row.start), 0.0f);
        EXPECT_EQ (param.convertTo0to1 (row.end), 1.0f);
    }
}
} // namespace
