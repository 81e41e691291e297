#include "HostPerformer.h"
#include "ValidationBundle.h"

#include <algorithm>
#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
using validation::HostPerformer;
using validation::RunStats;

struct LayoutCase
{
    const char* name;
    SpeakerArrangement arrangement;
    int numChannels;
};

const LayoutCase layouts[] { { "stereo", SpeakerArr::kStereo, 2 }, { "mono", SpeakerArr::kMono, 1 } };

/** How many frames make `seconds` of audio at a rate the host asks for:
    the plug-in runs at 8000 to 384000 Hz whatever the host says (a rate
    that is not a number is counted as 48 kHz). */
std::int64_t framesOf (double seconds, double hostRate)
{
    const double rate = std::isnan (hostRate) ? 48000.0 : std::clamp (hostRate, 8000.0, 384000.0);
    return static_cast<std::int64_t> (seconds * rate);
}

/** One instance through one rate and layout: set up, activated, performed,
    deactivated. */
testing::AssertionResult perform (vst3host::Vst3TestHost& host, double rate, const LayoutCase& layout, double seconds,
                                  unsigned randomSeed, RunStats& stats)
{
    const auto instance = host.createInstance();
    if (instance->setBusArrangements (layout.arrangement, layout.arrangement) != kResultTrue)
        return testing::AssertionFailure() << "the bus arrangement was refused";
    if (instance->setupProcessing (rate, HostPerformer::largestBlock) != kResultTrue)
        return testing::AssertionFailure() << "setupProcessing was refused";
    if (instance->activate() != kResultTrue)
        return testing::AssertionFailure() << "activation failed";

    HostPerformer performer (*instance, rate, layout.numChannels, randomSeed);
    auto result = performer.run (framesOf (seconds, rate));
    instance->deactivate();
    stats.merge (performer.stats());
    return result;
}
} // namespace

TEST_F (ValidationBundle, EveryRateAndBlockSizeInMonoAndStereo)
{
    // 1.5 s of audio per rate and layout: long enough for captures,
    // releases, a few state restores and bypass switches at every rate.
    constexpr double seconds = 1.5;
    RunStats stats;
    unsigned randomSeed = 1;

    for (const auto* rates : { &validation::commonSampleRates, &validation::absurdSampleRates })
    {
        for (const double rate : *rates)
        {
            for (const auto& layout : layouts)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << layout.name);
                ASSERT_TRUE (perform (host, rate, layout, seconds, randomSeed++, stats));
            }
        }
    }

    // Every size of the mix showed up, bypass and restores were exercised.
    EXPECT_EQ (stats.blockSizesUsed, (std::vector<int> { 0, 1, 7, 64, 511, 4096, 8192 }));
    EXPECT_GT (stats.bypassedBlocks, 0);
    EXPECT_GT (stats.stateRestores, 0);
    EXPECT_GT (stats.capturesRequested, 0);
    logFigures ("rates and blocks", stats);
}

TEST_F (ValidationBundle, OneInstanceThroughEveryRateInTurn)
{
    // Hosts switch devices without recreating the plug-in: deactivate, set
    // up at the new rate, activate again.
    const auto instance = host.createInstance();
    RunStats stats;
    unsigned randomSeed = 100;

    for (const double rate : validation::commonSampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        ASSERT_EQ (instance->setupProcessing (rate, HostPerformer::largestBlock), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);
        HostPerformer performer (*instance, rate, 2, randomSeed++);
        ASSERT_TRUE (performer.run (static_cast<std::int64_t> (0.5 * rate)));
        instance->deactivate();
        stats.merge (performer.stats());
    }
    logFigures ("one instance, every rate", stats);
}
