/*
 * Checks what the processor answers a host outside the audio callback: its fixed properties,
 * program handling, bus layouts, the values it publishes when new, and how preparing sizes the
 * engine. No test here runs a block, so a requested reset stays pending and can be observed.
 * Engine state and the reset and capture flags are read through a probe.
 */
#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tarv::test::ProcessorProbe;
using Layout = juce::AudioProcessor::BusesLayout;

// Adds one bus each way whatever the sets are, so a disabled set gives a bus with no channels,
// which is not the same as a layout with no bus.
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

TEST (Processor, AnswersTheFrameworksFixedQuestions)
{
    TarvProcessor processor;
    EXPECT_EQ (processor.getName(), "Ardyx TARV");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
    // isinf also accepts negative infinity, so the sign needs its own check.
    EXPECT_GT (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (Processor, HasOneProgramThatCannotChange)
{
    TarvProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Neither call may have an effect: 3 is out of range with one program, and the name must still
    // read Default below, as it must for indices that don't exist.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (int index : { 0, 1, 3, -1 })
        EXPECT_EQ (processor.getProgramName (index), "Default") << index;
}

TEST (Processor, PublishedValuesAfterConstruction)
{
    TarvProcessor processor;
    EXPECT_EQ (processor.publishedTempo(), 120.0f);
    EXPECT_EQ (processor.publishedLoopMs(), 0.0f);
    EXPECT_EQ (processor.uiScale(), 0.9f);
    EXPECT_FALSE (ProcessorProbe::isResetPending (processor));
    // Capture starts out blocked although no reset is pending, so the two flags are separate
    // states.
    EXPECT_TRUE (ProcessorProbe::isCaptureBlocked (processor));
    EXPECT_EQ (ProcessorProbe::engine (processor).state().capacity, 0) << "unprepared until the host prepares it";
}

TEST (Processor, BusesAreStereoInAndOut)
{
    TarvProcessor processor;
    // getBus returns null for an index that doesn't exist, so the counts have to hold before the
    // dereferences below.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool accepted;
};

TEST (Processor, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    // Matching is not enough, as the three-channel, four-channel and disabled pairs show, and
    // neither is mono or stereo on both sides when they differ.
    const LayoutCase cases[] {
        { Set::stereo(), Set::stereo(), true },        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },         { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },   { Set::disabled(), Set::stereo(), false },
    };

    TarvProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    EXPECT_FALSE (processor.checkBusesLayoutSupported (Layout {})) << "no main bus at all";
}

// The expected numbers follow from the clamped rate: capacity is 16 times the rate plus 1 and the
// frame length is the rate divided by 200, so 48000 gives 768001 and 240.
struct RateCase
{
    double requested;
    double used; // the engine's clamped rate
    int capacity;
    int frameLength;
};

TEST (ProcessorPrepare, ClampsTheRateAndRequestsAReset)
{
    const RateCase cases[] {
        { 4000.0, 8000.0, 128001, 40 },
        { 8000.0, 8000.0, 128001, 40 },
        { 48000.0, 48000.0, 768001, 240 },
        { 1000000.0, 384000.0, 6144001, 1920 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so the pending reset seen at the end comes from this call
        // to prepareToPlay.
        TarvProcessor processor;
        processor.prepareToPlay (c.requested, 512);
        const auto& engine = ProcessorProbe::engine (processor);
        EXPECT_EQ (engine.state().sampleRate, c.used) << c.requested;
        EXPECT_EQ (engine.effects().sampleRate(), c.used) << c.requested;
        EXPECT_EQ (engine.state().capacity, c.capacity) << c.requested;
        EXPECT_EQ (engine.state().frameLength, c.frameLength) << c.requested;
        // The count is the same at these rates because capacity and frame length scale together:
        // 768000 / 240 and 128000 / 40 are both 3200, and 3204 is four more.
        EXPECT_EQ (engine.state().frames.size(), static_cast<std::size_t> (3204)) << c.requested;
        EXPECT_TRUE (ProcessorProbe::isResetPending (processor)) << c.requested;
    }
}

TEST (ProcessorPrepare, PreparingTwiceAtOneRateKeepsTheSameSizes)
{
    TarvProcessor processor;
    // Bound before the first prepare and read after both, so it relies on the engine staying the
    // same object.
    const auto& state = ProcessorProbe::engine (processor).state();
    processor.prepareToPlay (44100.0, 256);
    const auto capacity = state.ringLeft.capacity();
    // Only the block size changes, and the ring's length follows the rate alone: 44100 * 16 + 1 =
    // 705601. The unchanged capacity shows that the ring did not grow.
    processor.prepareToPlay (44100.0, 1024);
    EXPECT_EQ (state.ringLeft.size(), 705601u);
    EXPECT_EQ (state.ringLeft.capacity(), capacity);
    EXPECT_EQ (state.frames.size(), 3211u);
}
} // namespace
