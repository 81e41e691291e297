#include "EffectsFixture.h"
#include "ReferenceEffects.h"
#include "SameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "DenormalMode.h"

// A chain with nothing left to compute for a (+0, +0) input skips its
// frames. These check when it may do so, and that skipped frames leave it
// exactly where computed ones leave the straightforward reference chain.
namespace
{
using tarv::test::SameState;
constexpr double rate = 48000.0;
constexpr int echoLineLength = 52804; // floor (1.1 s x 48 kHz) + 4: the longest line
constexpr int block = 512;

/** Flush-to-zero, as the block driver runs the chain. */
struct FlushToZero : tarv::test::DenormalMode
{
    FlushToZero() : DenormalMode (true) {}
};

bool isPositiveZero (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits == 0;
}

TEST (SilentChain, AFreshChainIsSilentOnceItHasWrittenZerosThroughItsLongestLine)
{
    tarv::Effects effects;
    effects.prepare (rate);
    effects.beginBlock ({});

    for (int n = 1; n <= echoLineLength; ++n)
    {
        ASSERT_FALSE (effects.isSilent()) << "after " << n - 1 << " frames";
        std::array<float, 2> frame {};
        effects.process (frame);
        ASSERT_TRUE (isPositiveZero (frame[0]) && isPositiveZero (frame[1])) << n;
    }
    EXPECT_TRUE (effects.isSilent());
}

TEST (SilentChain, ResetForgetsSilenceSoThatLinesWrittenAfterItAreHeard)
{
    const auto roomOnly = effects_test::roomOnly();
    tarv::Effects effects;
    effects.prepare (rate);
    effects.beginBlock (roomOnly);
    for (int n = 0; n < echoLineLength; ++n)
    {
        std::array<float, 2> frame {};
        effects.process (frame);
    }
    ASSERT_TRUE (effects.isSilent());

    effects.reset();
    EXPECT_FALSE (effects.isSilent());
    effects.beginBlock (roomOnly);
    std::array<float, 2> first {};
    effects.process (first);
    EXPECT_FALSE (effects.isSilent()) << "what came before the reset must not count";

    // A unit value at the read point of room line 0 reaches the left output at once.
    tarv::test::EffectsProbe::writeRoomSample (
        effects, 0, static_cast<std::size_t> (effects.stages().room.linePositions()[0]), 1.0f);
    std::array<float, 2> frame {};
    effects.process (frame);
    EXPECT_GT (frame[0], 0.0f);
}

TEST (SilentChain, ANonZeroFrameEndsSilence)
{
    tarv::Effects effects;
    effects.prepare (rate);
    effects.beginBlock ({});
    for (int n = 0; n < echoLineLength; ++n)
    {
        std::array<float, 2> frame {};
        effects.process (frame);
    }
    ASSERT_TRUE (effects.isSilent());

    std::array<float, 2> frame { 0.5f, 0.0f };
    effects.process (frame);
    EXPECT_FALSE (effects.isSilent());
    EXPECT_EQ (frame[0], 0.5f) << "the idle chain passes a first sample through unchanged";
}

//==============================================================================
struct SilenceCase
{
    const char* name;
    tarv::Settings settings;
    bool noiseFirst; // a burst of noise, then its tails die away
    int cycle; // how the reference's recursions end up repeating: 0 exact zero, 1 every frame, 2 every other frame
    bool controlsMove; // the cutoff and the amounts move every block while silent
    int run = 1;       // frames per process() call: 1, or runs that straddle the chain's chunks
};

std::ostream& operator<< (std::ostream& out, const SilenceCase& c) { return out << c.name; }

tarv::Settings highPassTails()
{
    tarv::Settings s;
    s.filterMode = 1;
    s.cutoffHz = 500.0f;
    s.resonance = 0.3f;
    s.delay = s.roomMix = 0.5f;
    s.roomTime = 1.0f;
    s.roomTone = 0.2f;
    return s;
}

tarv::Settings openTails()
{
    tarv::Settings s; // the filter open at 20 kHz, a wire
    s.delay = s.roomMix = 1.0f;
    s.roomTime = 1.0f;
    return s;
}

class SkippedSilence : public testing::TestWithParam<SilenceCase>
{
};

/** The states of the reference's recursions, to tell how they repeat. */
std::vector<unsigned char> recursionBytes (const tarv::reference::Effects& e)
{
    std::vector<unsigned char> bytes (sizeof e.svfBand + sizeof e.svfLow + sizeof e.phaserState + sizeof e.roomDamp);
    auto* out = bytes.data();
    for (const auto& [data, size] : { std::pair<const void*, std::size_t> { e.svfBand.data(), sizeof e.svfBand },
                                      { e.svfLow.data(), sizeof e.svfLow },
                                      { e.phaserState.data(), sizeof e.phaserState },
                                      { e.roomDamp.data(), sizeof e.roomDamp } })
    {
        std::memcpy (out, data, size);
        out += size;
    }
    return bytes;
}

TEST_P (SkippedSilence, SkippedFramesLeaveTheChainWhereComputedOnesLeaveTheReference)
{
#if ! TARV_TEST_HAS_MXCSR
    GTEST_SKIP() << "the stalled decays need flush-to-zero";
#endif
    const auto& c = GetParam();
    FlushToZero flush;
    tarv::Effects fast;
    tarv::reference::Effects plain;
    fast.prepare (rate);
    plain.prepare (rate);

    std::minstd_rand random (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    auto settings = c.settings;

    long silentFrames = 0;
    std::vector<unsigned char> lastStates, statesBefore;
    for (int b = 0; b < static_cast<int> (40.0 * rate) / block; ++b)
    {
        if (c.controlsMove && b > 0)
        {
            settings.cutoffHz = 200.0f + 19800.0f * static_cast<float> (b % 97) / 96.0f;
            settings.drive = settings.chorus = static_cast<float> (b % 5) / 4.0f;
        }
        fast.beginBlock (settings);
        plain.beginBlock (settings);

        const bool loud = c.noiseFirst && b < static_cast<int> (0.5 * rate) / block;
        const bool skipping = ! loud && fast.isSilent();
        std::vector<std::array<float, 2>> frames (static_cast<std::size_t> (c.run)), expected (frames.size());
        for (int i = 0; i < block; i += c.run)
        {
            const int count = std::min (c.run, block - i);
            for (int k = 0; k < count; ++k)
            {
                auto& frame = frames[static_cast<std::size_t> (k)];
                frame = { loud ? noise (random) : 0.0f, loud ? noise (random) : 0.0f };
                expected[static_cast<std::size_t> (k)] = frame;
                plain.process (expected[static_cast<std::size_t> (k)]);
                statesBefore = std::move (lastStates);
                lastStates = recursionBytes (plain);
            }
            if (skipping)
                for (int k = 0; k < count; ++k)
                    frames[static_cast<std::size_t> (k)] = fast.silentOutput (i + k);
            else
                fast.process (frames.data(), count);
            for (int k = 0; k < count; ++k)
                ASSERT_EQ (std::memcmp (frames[static_cast<std::size_t> (k)].data(),
                                        expected[static_cast<std::size_t> (k)].data(), sizeof frames[0]),
                           0)
                    << "block " << b << ", frame " << i + k;
        }
        if (skipping)
        {
            fast.skipSilentFrames (block);
            silentFrames += block;
        }

        const auto difference = SameState::firstDifference (fast, plain);
        ASSERT_TRUE (difference.empty()) << difference << " differs after block " << b;
    }

    EXPECT_GT (silentFrames, static_cast<long> (10.0 * rate)) << "the chain should have gone silent well within 30 s";

    // What the case is about: how the reference's recursions repeat at the end.
    auto secondLast = recursionBytes (plain);
    std::array<float, 2> frame {};
    plain.process (frame);
    const auto last = recursionBytes (plain);
    const bool allZero = std::all_of (last.begin(), last.end(), [] (unsigned char byte) { return byte == 0; });
    switch (c.cycle)
    {
        case 0: EXPECT_TRUE (allZero); break;
        case 1: EXPECT_TRUE (! allZero && last == secondLast); break;
        default: EXPECT_TRUE (last != secondLast && last == statesBefore); break;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SkippedSilence,
    testing::Values (SilenceCase { "freshChainWithControlsMoving", {}, false, 0, true },
                     SilenceCase { "highPassTailsStallEveryFrame", highPassTails(), true, 1, false },
                     SilenceCase { "openFilterTailsFlipEveryOtherFrame", openTails(), true, 2, false },
                     SilenceCase { "freshChainInRuns", {}, false, 0, true, 100 },
                     SilenceCase { "highPassTailsInRuns", highPassTails(), true, 1, false, 100 },
                     SilenceCase { "openFilterTailsInRuns", openTails(), true, 2, false, 100 }),
    [] (const testing::TestParamInfo<SilenceCase>& info) { return std::string (info.param.name); });
} // namespace
