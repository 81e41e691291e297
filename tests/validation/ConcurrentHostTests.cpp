/*
 * Runs one plug-in instance from two threads for about two seconds: one processes blocks while the
 * main one saves the state, restores it at once and then sets eight random parameter values, over
 * and over.
 */
#include "HostPerformer.h"
#include "ValidationBundle.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace Steinberg;

TEST_F (ValidationBundle, StateAndEditsFromAnotherThreadWhileProcessing)
{
    // A host's audio thread processes while its main thread saves and
    // restores the component's state (autosave, undo, presets) and moves
    // parameters through the controller (the host's generic editor).
    const auto instance = host.createInstance();
    ASSERT_EQ (instance->setupProcessing (48000.0, validation::HostPerformer::largestBlock), kResultTrue);
    ASSERT_EQ (instance->activate(), kResultTrue);

    // Bypass stays off, so every restored state has it off too.
    validation::HostPerformer performer (*instance, 48000.0, 2, 11, { false, 0 });
    const auto parameters = instance->parameters();

    std::atomic<bool> stop { false };
    testing::AssertionResult audioResult = testing::AssertionSuccess();
    std::thread audio (
        [&]
        {
            while (! stop.load() && audioResult)
                audioResult = performer.block();
        });

    std::mt19937 random (12);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    int restores = 0, edits = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);

    while (std::chrono::steady_clock::now() < end && audioResult)
    {
        const auto state = instance->componentState();
        instance->setComponentState (state);
        ++restores;

        for (int e = 0; e < 8; ++e)
        {
            // The distribution includes both of its ends, so size() - 2 leaves out the last
            // parameter: with 10 parameters, indices 0 to 8 can be drawn.
            const auto& info =
                parameters[std::uniform_int_distribution<std::size_t> (0, parameters.size() - 2) (random)];
            instance->controller().setParamNormalized (info.id, unit (random));
            ++edits;
        }
    }

    // The order matters: join waits for a block still in progress, so processing has ended before
    // the instance is deactivated, and the figures below are read after their last change.
    stop.store (true);
    audio.join();
    instance->deactivate();

    EXPECT_TRUE (audioResult);
    // Without a processed block the restores and edits would have overlapped with nothing.
    EXPECT_GT (performer.stats().blocks, 0);
    std::printf ("[ figures  ] %lld blocks (%lld frames) processed while %d states were restored and %d edits made\n",
                 static_cast<long long> (performer.stats().blocks), static_cast<long long> (performer.stats().frames),
                 restores, edits);
}
