#include "HostPerformer.h"
#include "ValidationBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Steinberg;

namespace
{
/** One short block through an activated instance; its output must be
    finite. */
testing::AssertionResult processOneBlock (vst3host::Vst3Instance& instance, int numSamples)
{
    const vst3host::Channels input (2, std::vector<float> (static_cast<std::size_t> (numSamples), 0.25f));
    vst3host::Channels output;
    if (instance.process (input, output) != kResultTrue)
        return testing::AssertionFailure() << "process() failed";
    for (const auto& channel : output)
        for (const float y : channel)
            if (! std::isfinite (y))
                return testing::AssertionFailure() << "non-finite output";
    return testing::AssertionSuccess();
}
} // namespace

TEST_F (ValidationBundle, ManyInstancesComeAndGoOneAfterAnother)
{
    // Hosts create a plug-in to scan it, for every track that uses it, and
    // again on every project load. Every third instance is only created and
    // destroyed, as a scan does; the others are set up at one of the common
    // rates in turn, activated and given a block.
    constexpr int numInstances = 240;
    int activated = 0;

    for (int i = 0; i < numInstances; ++i)
    {
        SCOPED_TRACE (i);
        const auto instance = host.createInstance();
        if (i % 3 == 0)
            continue;

        const double rate =
            validation::commonSampleRates[static_cast<std::size_t> (i) % validation::commonSampleRates.size()];
        ASSERT_EQ (instance->setupProcessing (rate, 512), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);
        ASSERT_TRUE (processOneBlock (*instance, 512));
        ++activated;
    }

    RecordProperty ("instances", numInstances);
    std::printf ("[ figures  ] %d instances created one after another, %d of them activated\n", numInstances,
                 activated);
}

TEST_F (ValidationBundle, ManyInstancesLiveSideBySide)
{
    // A project with the plug-in on many tracks: all instances are alive at
    // once, process in turn, have their state read, and are closed in an
    // order unrelated to their creation.
    constexpr int numInstances = 32;
    std::vector<std::unique_ptr<vst3host::Vst3Instance>> instances;

    for (int i = 0; i < numInstances; ++i)
    {
        instances.push_back (host.createInstance());
        ASSERT_EQ (instances.back()->setupProcessing (48000.0, 512), kResultTrue);
        ASSERT_EQ (instances.back()->activate(), kResultTrue);
    }

    for (int round = 0; round < 4; ++round)
        for (auto& instance : instances)
            ASSERT_TRUE (processOneBlock (*instance, 512));

    for (auto& instance : instances)
        EXPECT_FALSE (instance->componentState().empty());

    std::shuffle (instances.begin(), instances.end(), std::mt19937 (3));
    while (! instances.empty())
    {
        instances.pop_back();
        if (! instances.empty())
            ASSERT_TRUE (processOneBlock (*instances.front(), 64)) << "an instance after another one closed";
    }

    std::printf ("[ figures  ] %d instances side by side\n", numInstances);
}

TEST (ValidationModule, LoadsAndUnloadsRepeatedly)
{
    // Hosts unload a module after scanning it and load it again for the
    // session; the module must come back working each time.
    constexpr int numLoads = 4;
    for (int load = 0; load < numLoads; ++load)
    {
        SCOPED_TRACE (load);
        vst3host::Vst3TestHost host (validationBundlePath());
        const auto instance = host.createInstance();
        ASSERT_EQ (instance->setupProcessing (44100.0, 256), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);
        ASSERT_TRUE (processOneBlock (*instance, 256));
    }
}
