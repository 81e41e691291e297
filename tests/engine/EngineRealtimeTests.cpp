/*
 * Checks the allocation counter itself, then uses it to show that the engine's process call
 * neither allocates, frees nor locks. A RealtimeGuard counts events on its own thread while it
 * lives, and guards may nest, so setup belongs before the guard and the counts are read before it
 * ends.
 */
#include "EngineRig.h"
#include "support/RealtimeTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using namespace tarv::test;

using RealtimeGuardTest = RealtimeTest;

// Keeps the optimiser from removing an allocation whose result is unused.
void* volatile sink = nullptr;

TEST_F (RealtimeGuardTest, CountsNewDeleteAndTheMallocFamily)
{
    RealtimeGuard guard;
    auto* number = new int (3);
    sink = number;
    delete number;
    auto* block = std::malloc (64);
    sink = block;
    block = std::realloc (block, 128);
    sink = block;
    std::free (block);
    auto* zeros = std::calloc (4, 16);
    sink = zeros;
    std::free (zeros);
    // Still alive when the counts are read, so its two allocations have no matching frees in the
    // total.
    auto vector = std::make_unique<std::vector<float>> (100);

    EXPECT_EQ (guard.allocations(), 6u);   // new, malloc, realloc, calloc, make_unique, the vector's storage
    EXPECT_EQ (guard.deallocations(), 3u); // delete and two frees
}

TEST_F (RealtimeGuardTest, CountsOnlyWhileAliveAndOnlyOnItsThread)
{
    // Runs 0, 1, 2. The thread waits for 1, stored once the guard exists, and the main thread
    // waits for 2, so the foreign allocation falls inside the guard's life and the two threads do
    // not use sink at the same time.
    std::atomic<int> stage { 0 };
    std::thread other (
        [&]
        {
            while (stage.load() != 1)
                std::this_thread::yield();
            sink = new int (1);
            delete static_cast<int*> (sink);
            stage.store (2);
        });

    sink = new int (2); // before the guard: not counted
    delete static_cast<int*> (sink);

    {
        RealtimeGuard guard;
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();
        EXPECT_EQ (guard.allocations(), 0u) << "another thread's allocation";

        {
            RealtimeGuard inner;
            sink = new int (4);
            EXPECT_EQ (inner.allocations(), 1u);
        }
        delete static_cast<int*> (sink);
        EXPECT_EQ (guard.allocations(), 1u) << "the outer guard sees the inner one's events";
        EXPECT_EQ (guard.deallocations(), 1u);
    }
    other.join();
}

TEST_F (RealtimeGuardTest, EngineProcessAllocatesNothing)
{
    EngineRig rig;
    std::vector<float> left (4096), right (4096);
    std::size_t allocations = 0, deallocations = 0, locks = 0;

    // Fills the input before the guard starts, since wrapping the sine in a std::function may
    // allocate.
    const auto block = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
            left[static_cast<std::size_t> (i)] = right[static_cast<std::size_t> (i)] = sine (440.0, 0.5f) (i);
        RealtimeGuard guard;
        rig.engine.process (left.data(), right.data(), n, rig.settings);
        allocations += guard.allocations();
        deallocations += guard.deallocations();
        locks += guard.locks() + guard.unlocks();
    };

    // 12 * 4096 = 49152 samples, more than two beats, so a whole region is recorded before the
    // capture.
    for (int i = 0; i < 12; ++i)
        block (4096); // recording
    rig.settings.capture = true;
    block (0);
    block (4096); // looping
    rig.settings.crush = 1.0f;
    rig.settings.tighten = 0.8f;
    block (4096); // manual tightening with its crossfade
    rig.settings.manualMode = false;
    for (int i = 0; i < 12; ++i)
        block (4096); // automatic sweep
    rig.settings.capture = false;
    block (4096); // release
    block (4096);

    // Shows that the release ran to its end, so the zero counts cover it too.
    EXPECT_FALSE (rig.engine.state().looping);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (deallocations, 0u);
    EXPECT_EQ (locks, 0u);
}
} // namespace
