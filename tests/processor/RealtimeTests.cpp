#include "ProcessorRig.h"
#include "support/RealtimeTest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
using namespace tarv::test;
using tarv::Param;

constexpr int largestBlock = 8192; // the largest block a host is asked to handle here

/** What one guard saw, copied out so that the guard can end before the
    test does anything that allocates. */
struct GuardCounts
{
    explicit GuardCounts (const RealtimeGuard& guard)
        : allocations (guard.allocations()),
          deallocations (guard.deallocations()),
          locks (guard.locks()),
          unlocks (guard.unlocks())
    {
    }

    std::size_t allocations, deallocations, locks, unlocks;
};

/** What the guards of many blocks saw, with the first place that showed
    anything. */
struct HazardTally
{
    std::size_t allocations = 0, deallocations = 0, locks = 0, unlocks = 0;
    std::string firstSeenIn;

    template <typename Where>
    void add (const GuardCounts& counts, Where&& where)
    {
        allocations += counts.allocations;
        deallocations += counts.deallocations;
        locks += counts.locks;
        unlocks += counts.unlocks;
        if (counts.allocations + counts.deallocations + counts.locks + counts.unlocks > 0 && firstSeenIn.empty())
            firstSeenIn = where();
    }

    void expectNone() const
    {
        EXPECT_EQ (allocations, 0u) << "first seen in " << firstSeenIn;
        EXPECT_EQ (deallocations, 0u) << "first seen in " << firstSeenIn;
        EXPECT_EQ (locks, 0u) << "first seen in " << firstSeenIn;
        EXPECT_EQ (unlocks, 0u) << "first seen in " << firstSeenIn;
    }
};

/** Runs blocks under a guard and adds up what the guards saw. Parameters
    are set between blocks, outside the guard, as a host's other threads
    would set them. */
class GuardedRun
{
public:
    explicit GuardedRun (ProcessorRig& r) : rig (r) {}

    void blocks (int count, int numSamples, float value = 0.25f, int numChannels = 2,
                 const char* where = "the scripted performance")
    {
        for (int b = 0; b < count; ++b)
        {
            rig.buffer.setSize (numChannels, numSamples, false, false, true);
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::fill (rig.buffer.getWritePointer (c), value, numSamples);

            const auto counts = [this]
            {
                RealtimeGuard guard;
                rig.processor.processBlock (rig.buffer, rig.midi);
                return GuardCounts (guard);
            }();
            tally.add (counts, [where] { return std::string (where); });
        }
    }

    ProcessorRig& rig;
    HazardTally tally;
};

using Realtime = RealtimeTest;

TEST_F (Realtime, ProcessBlockNeverAllocatesOrLocks)
{
    ProcessorRig rig;
    FixedPlayHead playHead;
    playHead.bpm = 128.0;
    rig.processor.setPlayHead (&playHead);
    rig.buffer.setSize (2, 4096); // the largest block, sized before the guarded run
    GuardedRun run (rig);

    run.blocks (1, 512);  // the pending reset
    run.blocks (40, 512); // recording
    rig.set ("capture", 1.0f);
    run.blocks (1, 0);    // capture in an empty block
    run.blocks (20, 512); // looping
    rig.set ("tighten", 70.0f);
    rig.set ("crush", 1.0f);
    rig.set ("decay", 35.0f);
    run.blocks (20, 256); // manual tightening with its crossfade
    rig.set ("manualMode", 0.0f);
    run.blocks (60, 4096); // automatic sweep
    rig.set ("capture", 0.0f);
    run.blocks (4, 128); // release
    rig.requestReset();
    run.blocks (4, 1024); // a reset and recording again

    EXPECT_FALSE (rig.engine().state().looping);
    EXPECT_GT (rig.engine().state().totalRecorded, 0u);
    run.tally.expectNone();
    rig.processor.setPlayHead (nullptr);
}

//==============================================================================
/** A performance in phases. Before every block each of the 22 parameters is
    given a new value through its parameter object, as host automation
    would (outside the guard); the phase decides only the values that pick
    the engine's state. The host's tempo and what its play head reports
    change every block too. */
class AutomatedPerformance
{
public:
    enum class Capture
    {
        off,
        on,
        toggling // flips every block: capture, release, capture again
    };

    struct Phase
    {
        const char* name;
        int minimumFrames;
        Capture capture;
        int manualMode;  // 0 off, 1 on, -1 random every block
        bool tightening; // "tighten" moves by at least 10 % every block
        int numChannels = 2;
    };

    AutomatedPerformance (ProcessorRig& r, unsigned randomSeed) : rig (r), random (randomSeed)
    {
        rig.processor.setPlayHead (&playHead);
        rig.buffer.setSize (2, largestBlock);
    }

    ~AutomatedPerformance() { rig.processor.setPlayHead (nullptr); }

    /** Runs blocks of the phase until it has processed minimumFrames, and
        at least one block; `check` runs after every block. */
    template <typename Check>
    void run (const Phase& phase, Check&& check)
    {
        for (int frames = 0, block = 0; block == 0 || frames < phase.minimumFrames; ++block)
        {
            automate (phase, block);
            const int numSamples = blockSizes[pick (blockSizes.size())];
            rig.buffer.setSize (phase.numChannels, numSamples, false, false, true);
            for (int c = 0; c < phase.numChannels; ++c)
                for (int i = 0; i < numSamples; ++i)
                    rig.buffer.setSample (c, i, noise (random));

            const auto counts = [this]
            {
                RealtimeGuard guard;
                rig.processor.processBlock (rig.buffer, rig.midi);
                return GuardCounts (guard);
            }();
            tally.add (counts, [&] { return std::string (phase.name) + ", block " + std::to_string (block); });
            frames += numSamples;
            check (rig.engine());
        }
    }

    HazardTally tally;

private:
    std::size_t pick (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); }

    /** A normalised value with the ends of the range well represented. */
    float normalised()
    {
        switch (pick (8))
        {
            case 0: return 0.0f;
            case 1: return 1.0f;
            default: return std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
        }
    }

    void setNormalised (Param p, float value)
    {
        rig.processor.parameterState().getParameter (tarv::idOf (p))->setValueNotifyingHost (value);
    }

    void automate (const Phase& phase, int block)
    {
        for (int i = 0; i < tarv::numParameters; ++i)
            setNormalised (static_cast<Param> (i), normalised());

        // Note lengths that leave room to tighten: "start" 1 bar..1/8, "end" 1/16..1/128.
        const auto& start = *rig.processor.parameterState().getParameter ("start");
        const auto& end = *rig.processor.parameterState().getParameter ("end");
        setNormalised (Param::initialLength, start.convertTo0to1 (static_cast<float> (pick (4))));
        setNormalised (Param::minimumLength, end.convertTo0to1 (static_cast<float> (4 + pick (4))));

        const bool captureOn = phase.capture == Capture::on || (phase.capture == Capture::toggling && block % 2 == 1);
        setNormalised (Param::capture, captureOn ? 1.0f : 0.0f);

        if (phase.manualMode >= 0)
            setNormalised (Param::manualMode, static_cast<float> (phase.manualMode));

        if (phase.tightening)
        {
            tighten = std::fmod (tighten + 0.1f + 0.3f * normalised(), 0.9f) + 0.1f;
            setNormalised (Param::tighten, tighten);
        }

        playHead.bpm = std::uniform_real_distribution<double> (10.0, 500.0) (random);
        playHead.report = static_cast<FixedPlayHead::Report> (pick (3));
    }

    static constexpr std::array<int, 7> blockSizes { 0, 1, 7, 64, 511, 4096, largestBlock };

    ProcessorRig& rig;
    std::mt19937 random;
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    FixedPlayHead playHead;
    float tighten = 0.1f;
};

TEST_F (Realtime, EveryStateWithEveryParameterAutomatedEveryBlock)
{
    using Capture = AutomatedPerformance::Capture;
    constexpr int second = 48000; // frames of one second at 48 kHz

    ProcessorRig rig;
    AutomatedPerformance performance (rig, 20240611u);
    bool sawRecording = false, sawLoop = false, sawTightened = false, sawSweep = false, sawRelease = false;

    performance.run ({ "recording", 2 * second, Capture::off, -1, false }, [&] (const tarv::Engine& e)
                     { sawRecording = sawRecording || (! e.state().looping && e.state().totalRecorded > 0); });
    performance.run ({ "capture and looping", second, Capture::on, 1, false },
                     [&] (const tarv::Engine& e) { sawLoop = sawLoop || e.state().looping; });
    performance.run ({ "manual tightening", second, Capture::on, 1, true },
                     [&] (const tarv::Engine& e)
                     {
                         sawTightened = sawTightened
                                        || (e.state().looping && e.state().manualActive
                                            && e.state().loopLength < e.state().initialLength);
                     });
    performance.run ({ "automatic sweep", second, Capture::on, 0, false }, [&] (const tarv::Engine& e)
                     { sawSweep = sawSweep || (e.state().looping && ! e.state().manualActive); });
    performance.run ({ "release", second / 10, Capture::off, -1, false },
                     [&] (const tarv::Engine& e) { sawRelease = sawRelease || ! e.state().looping; });
    performance.run ({ "capture toggling", second, Capture::toggling, -1, false }, [] (const tarv::Engine&) {});
    performance.run ({ "mono looping", second, Capture::on, -1, true, 1 }, [] (const tarv::Engine&) {});

    EXPECT_TRUE (sawRecording);
    EXPECT_TRUE (sawLoop);
    EXPECT_TRUE (sawTightened);
    EXPECT_TRUE (sawSweep);
    EXPECT_TRUE (sawRelease);

    // A restore while a loop plays: the next block resets the engine on the
    // audio thread, under the guard.
    performance.run ({ "before the restore", second / 2, Capture::on, 1, false }, [] (const tarv::Engine&) {});
    juce::MemoryBlock state;
    rig.processor.getStateInformation (state);
    rig.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_TRUE (rig.isResetPending());
    bool resetSeen = false;
    performance.run ({ "reset after restore", second, Capture::on, 1, false }, [&] (const tarv::Engine& e)
                     { resetSeen = resetSeen || (! e.state().looping && ! rig.isResetPending()); });
    EXPECT_TRUE (resetSeen);

    // Prepared again at another rate, as after a device change.
    rig.processor.setRateAndBufferSizeDetails (192000.0, largestBlock);
    rig.processor.prepareToPlay (192000.0, largestBlock);
    performance.run ({ "after preparing at 192 kHz", 4 * second, Capture::toggling, -1, true },
                     [] (const tarv::Engine&) {});

    performance.tally.expectNone();
}
} // namespace
