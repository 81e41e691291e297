/*
 * Pins what preparing and resetting do to an engine's sizes, state and audio memory, and what an
 * engine that was never prepared does to audio. Two parameterised suites compare sizes with
 * tables, since the engine's buffers and the effects' delay lines both scale with the sample rate.
 * The reset test first drives a rig until its state differs from a freshly prepared one, saves a
 * copy, and then compares after the reset to tell what is kept from what is cleared.
 */
#include "EngineRig.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Both the frame length and the record count are truncated. At 44.1 kHz 5 ms is 220.5 samples, so
// a frame has 220, and 705601 / 220 gives 3207, plus 4 makes 3211. At the other rates in the table
// 5 ms is a whole number of samples and the count is 3204.
struct SizeCase
{
    double sampleRate;
    int capacity;             // 16 s plus one sample
    int frameLength;          // 5 ms
    std::size_t frameRecords; // capacity / frameLength + 4
};

class EngineSizes : public testing::TestWithParam<SizeCase>
{
};

TEST_P (EngineSizes, PrepareSizesRingsAndFrames)
{
    const auto c = GetParam();
    tarv::Engine engine;
    engine.prepare (c.sampleRate);

    EXPECT_EQ (engine.state().capacity, c.capacity);
    EXPECT_EQ (engine.state().ringLeft.size(), static_cast<std::size_t> (c.capacity));
    EXPECT_EQ (engine.state().ringRight.size(), static_cast<std::size_t> (c.capacity));
    EXPECT_EQ (engine.state().frameLength, c.frameLength);
    EXPECT_EQ (engine.state().frames.size(), c.frameRecords);
    EXPECT_EQ (engine.effects().sampleRate(), c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineSizes,
                          testing::Values (SizeCase { 8000.0, 128001, 40, 3204 },
                                           SizeCase { 44100.0, 705601, 220, 3211 },
                                           SizeCase { 48000.0, 768001, 240, 3204 },
                                           SizeCase { 96000.0, 1536001, 480, 3204 },
                                           SizeCase { 384000.0, 6144001, 1920, 3204 }));

// No length is the same in both rows of the table, so a line sized without regard to the rate
// fails at least one of them.
struct LineCase
{
    double sampleRate;
    std::size_t echo, chorus;
    std::array<std::size_t, 8> room;
    std::array<std::size_t, 4> diffuser;
};

class EffectLineLengths : public testing::TestWithParam<LineCase>
{
};

TEST_P (EffectLineLengths, FollowTheRate)
{
    const auto c = GetParam();
    tarv::Effects effects;
    effects.prepare (c.sampleRate);

    for (const auto& line : effects.stages().delay.lines())
        EXPECT_EQ (line.size(), c.echo);
    for (const auto& line : effects.stages().chorus.lines())
        EXPECT_EQ (line.size(), c.chorus);
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ (effects.stages().room.lines()[j].size(), c.room[j]) << "room line " << j;
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ (effects.stages().room.diffusers()[k].size(), c.diffuser[k]) << "diffuser " << k;
}

INSTANTIATE_TEST_SUITE_P (
    Rates, EffectLineLengths,
    testing::Values (
        LineCase { 44100.0, 48514, 2209, { 1372, 1645, 1848, 1928, 2113, 2351, 2616, 2986 }, { 208, 322, 499, 790 } },
        LineCase { 48000.0, 52804, 2404, { 1493, 1791, 2012, 2098, 2300, 2559, 2847, 3250 }, { 226, 351, 543, 860 } }));

TEST (EnginePrepare, DcBlockerPoleIsTwelveHertz)
{
    tarv::Engine engine;
    engine.prepare (48000.0);
    EXPECT_NEAR (engine.state().dcBlocker.pole(), 0.99843f, 0.00001f);
    // The exponent is about -0.00157, which gives 0.99843. Exact equality also pins the rounding:
    // the expected value is worked out in double and cut to float once, at the end.
    EXPECT_EQ (engine.state().dcBlocker.pole(),
               static_cast<float> (std::exp (-(2.0 * 3.14159265359 * 12.0) / 48000.0)));
}

TEST (EnginePrepare, LeavesTheEngineIdle)
{
    tarv::Engine engine;
    engine.prepare (48000.0);

    EXPECT_FALSE (engine.state().looping);
    EXPECT_TRUE (engine.state().snapSmoothers);
    EXPECT_EQ (engine.state().writeIndex, 0);
    EXPECT_EQ (engine.state().recordedCount, 0);
    EXPECT_EQ (engine.state().totalRecorded, 0u);
    EXPECT_EQ (engine.state().glides.gate(), 0.0f);
    EXPECT_EQ (engine.state().sweepSamples, 1.0);
    for (float gain : engine.effects().stages().room.gains())
        EXPECT_EQ (gain, 0.7f);
}

TEST (EngineReset, KeepsSizesAndRingContents)
{
    // A tightened loop through the delay, so that the rings, the energy
    // frames, the crossfade and the effects' lines all hold something.
    tarv::test::EngineRig rig;
    rig.settings.delay = 1.0f;
    rig.run (tarv::test::beat, tarv::test::constant (0.25f), tarv::test::constant (-0.5f));
    rig.capture();
    rig.run (tarv::test::beat / 4, tarv::test::silence());
    // 0.5 asks for 24000 * (1/16)^0.5 = 6000 samples, so the loop changes length and starts a
    // crossfade, which ends well within the samples run next.
    rig.settings.tighten = 0.5f;
    rig.run (tarv::test::beat / 4, tarv::test::silence());

    auto& engine = rig.engine;
    // A copy, not a reference: the reset changes the live state, so the old values have to be
    // saved first. The echo line below stays a reference and is read again afterwards.
    const tarv::EngineState before = engine.state();
    // These preconditions give the later checks their meaning. Had the write index or the frame's
    // end count been 0 already, finding 0 after the reset would prove nothing.
    ASSERT_TRUE (before.looping);
    ASSERT_NE (before.writeIndex, 0);
    ASSERT_NE (before.frameStart, 0);
    ASSERT_NE (before.fadeTotal, 1) << "a crossfade between lengths ran";
    ASSERT_NE (before.frames[3].endCount, 0u);
    const auto& echo = engine.effects().stages().delay.lines()[0];
    ASSERT_NE (std::count (echo.begin(), echo.end(), 0.0f), static_cast<long> (echo.size()));

    engine.reset();

    const auto& s = engine.state();
    EXPECT_EQ (s.capacity, 768001);
    EXPECT_EQ (s.frames.size(), 3204u);
    EXPECT_EQ (s.ringLeft[100], before.ringLeft[100]) << "old audio stays in the ring, unreachable";
    EXPECT_EQ (s.ringRight[200], before.ringRight[200]);
    // Sample 100 was recorded from the constant 0.25, so the equality above cannot be met by two
    // zeros.
    EXPECT_NE (s.ringLeft[100], 0.0f);
    EXPECT_EQ (s.frameStart, before.frameStart);
    EXPECT_EQ (s.fadeTotal, before.fadeTotal);
    EXPECT_EQ (s.writeIndex, 0);
    EXPECT_EQ (s.recordedCount, 0);
    EXPECT_FALSE (s.looping);
    EXPECT_EQ (s.frames[3].endCount, 0u);
    EXPECT_EQ (s.frames[3].energy, 0.0f);
    // Cleared as the delay reads them: the slots not yet zeroed read as +0.
    const auto zeroed = std::min (engine.effects().stages().delay.zeroedUpTo(), echo.size());
    // The end iterator stays inside the line because the count was limited to the line's size.
    EXPECT_EQ (std::count (echo.begin(), echo.begin() + static_cast<long> (zeroed), 0.0f), static_cast<long> (zeroed))
        << "the effects' lines are cleared";
}

TEST (EngineUnprepared, PassesAudioBitForBit)
{
    tarv::Engine engine;
    // Values that processing could quietly change: a NaN, a subnormal that flushing would turn
    // into 0, a negative zero that adding +0 would make positive, and an infinity.
    std::vector<float> left { 0.1f, -1.5f, std::numeric_limits<float>::quiet_NaN(), 3.0e-39f };
    std::vector<float> right { 1.0f, 0.0f, -0.0f, std::numeric_limits<float>::infinity() };
    const auto leftIn = left;
    const auto rightIn = right;

    tarv::Settings settings;
    // Capture is requested on purpose: without a prepare call it must not start a loop, as the
    // last check confirms.
    settings.capture = true;
    engine.process (left.data(), right.data(), static_cast<int> (left.size()), settings);

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Bytes are compared because == fails for a NaN against itself and treats -0 and +0 as
        // equal.
        EXPECT_EQ (std::memcmp (&left[i], &leftIn[i], sizeof (float)), 0) << i;
        EXPECT_EQ (std::memcmp (&right[i], &rightIn[i], sizeof (float)), 0) << i;
    }
    EXPECT_FALSE (engine.state().looping);
}
} // namespace
