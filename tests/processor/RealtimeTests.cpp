#include "ProcessorRig.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::test;

/** Runs blocks under a guard and adds up what the guards saw. Parameters
    are set between blocks, outside the guard, as a host's other threads
    would set them. */
class GuardedRun
{
public:
    explicit GuardedRun (ProcessorRig& r) : rig (r) {}

    void blocks (int count, int numSamples, float value = 0.25f)
    {
        for (int b = 0; b < count; ++b)
        {
            rig.buffer.setSize (2, numSamples, false, false, true);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (rig.buffer.getWritePointer (c), value, numSamples);

            RealtimeGuard guard;
            rig.processor.processBlock (rig.buffer, rig.midi);
            allocations += guard.allocations();
            deallocations += guard.deallocations();
        }
    }

    ProcessorRig& rig;
    std::size_t allocations = 0, deallocations = 0;
};

TEST (Realtime, ProcessBlockNeverAllocates)
{
    if (! RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation hooks are off in sanitizer builds";

    ProcessorRig rig;
    FixedPlayHead playHead;
    playHead.bpm = 128.0;
    rig.processor.setPlayHead (&playHead);
    rig.buffer.setSize (2, 4096); // the largest block, sized before the guarded run
    GuardedRun run (rig);

    run.blocks (1, 512); // the pending reset
    run.blocks (40, 512); // recording
    rig.set ("capture", 1.0f);
    run.blocks (1, 0); // capture in an empty block
    run.blocks (20, 512); // looping
    rig.set ("tighten", 70.0f);
    rig.set ("crush", 1.0f);
    rig.set ("decay", 35.0f);
    run.blocks (20, 256); // manual tightening with its crossfade
    rig.set ("manualMode", 0.0f);
    run.blocks (60, 4096); // automatic sweep
    rig.set ("capture", 0.0f);
    run.blocks (4, 128); // release
    rig.processor.resetPending = true;
    run.blocks (4, 1024); // a reset and recording again

    EXPECT_FALSE (rig.processor.engine.looping);
    EXPECT_GT (rig.processor.engine.totalRecorded, 0u);
    EXPECT_EQ (run.allocations, 0u);
    EXPECT_EQ (run.deallocations, 0u);
    rig.processor.setPlayHead (nullptr);
}
} // namespace
