#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
struct SizeCase
{
    double sampleRate;
    int capacity; // 16 s plus one sample
    int frameLength; // 5 ms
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

    EXPECT_EQ (engine.capacity, c.capacity);
    EXPECT_EQ (engine.ringLeft.size(), static_cast<std::size_t> (c.capacity));
    EXPECT_EQ (engine.ringRight.size(), static_cast<std::size_t> (c.capacity));
    EXPECT_EQ (engine.frameLength, c.frameLength);
    EXPECT_EQ (engine.frames.size(), c.frameRecords);
    EXPECT_EQ (engine.effects.sampleRate(), c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineSizes,
                          testing::Values (SizeCase { 8000.0, 128001, 40, 3204 },
                                           SizeCase { 44100.0, 705601, 220, 3211 },
                                           SizeCase { 48000.0, 768001, 240, 3204 },
                                           SizeCase { 96000.0, 1536001, 480, 3204 },
                                           SizeCase { 384000.0, 6144001, 1920, 3204 }));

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

INSTANTIATE_TEST_SUITE_P (Rates, EffectLineLengths,
                          testing::Values (LineCase { 44100.0, 48514, 2209,
                                                      { 1372, 1645, 1848, 1928, 2113, 2351, 2616, 2986 },
                                                      { 208, 322, 499, 790 } },
                                           LineCase { 48000.0, 52804, 2404,
                                                      { 1493, 1791, 2012, 2098, 2300, 2559, 2847, 3250 },
                                                      { 226, 351, 543, 860 } }));

TEST (EnginePrepare, DcBlockerPoleIsTwelveHertz)
{
    tarv::Engine engine;
    engine.prepare (48000.0);
    EXPECT_NEAR (engine.dcCoefficient, 0.99843f, 0.00001f);
    EXPECT_EQ (engine.dcCoefficient, static_cast<float> (std::exp (-(2.0 * 3.14159265359 * 12.0) / 48000.0)));
}

TEST (EnginePrepare, LeavesTheEngineIdle)
{
    tarv::Engine engine;
    engine.prepare (48000.0);

    EXPECT_FALSE (engine.looping);
    EXPECT_TRUE (engine.snapSmoothers);
    EXPECT_EQ (engine.writeIndex, 0);
    EXPECT_EQ (engine.recordedCount, 0);
    EXPECT_EQ (engine.totalRecorded, 0u);
    EXPECT_EQ (engine.gate, 0.0f);
    EXPECT_EQ (engine.sweepSamples, 1.0);
    for (float gain : engine.effects.stages().room.gains())
        EXPECT_EQ (gain, 0.7f);
}

TEST (EngineReset, KeepsSizesAndRingContents)
{
    tarv::Engine engine;
    engine.prepare (48000.0);

    engine.ringLeft[100] = 0.25f;
    engine.ringRight[200] = -0.5f;
    engine.writeIndex = 12;
    engine.recordedCount = 12;
    engine.looping = true;
    engine.frameStart = 7;
    engine.fadeTotal = 240;
    engine.frames[3] = { 99, 5, 0.5f };
    engine.effects.writeEchoSample (0, 10, 1.0f);

    engine.reset();

    EXPECT_EQ (engine.capacity, 768001);
    EXPECT_EQ (engine.frames.size(), 3204u);
    EXPECT_EQ (engine.ringLeft[100], 0.25f) << "old audio stays in the ring, unreachable";
    EXPECT_EQ (engine.ringRight[200], -0.5f);
    EXPECT_EQ (engine.frameStart, 7);
    EXPECT_EQ (engine.fadeTotal, 240);
    EXPECT_EQ (engine.writeIndex, 0);
    EXPECT_EQ (engine.recordedCount, 0);
    EXPECT_FALSE (engine.looping);
    EXPECT_EQ (engine.frames[3].endCount, 0u);
    EXPECT_EQ (engine.frames[3].energy, 0.0f);
    EXPECT_EQ (engine.effects.stages().delay.lines()[0][10], 0.0f) << "the effects' lines are cleared";
}

TEST (EngineUnprepared, PassesAudioBitForBit)
{
    tarv::Engine engine;
    std::vector<float> left { 0.1f, -1.5f, std::numeric_limits<float>::quiet_NaN(), 3.0e-39f };
    std::vector<float> right { 1.0f, 0.0f, -0.0f, std::numeric_limits<float>::infinity() };
    const auto leftIn = left;
    const auto rightIn = right;

    tarv::Settings settings;
    settings.capture = true;
    engine.process (left.data(), right.data(), static_cast<int> (left.size()), settings);

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (std::memcmp (&left[i], &leftIn[i], sizeof (float)), 0) << i;
        EXPECT_EQ (std::memcmp (&right[i], &rightIn[i], sizeof (float)), 0) << i;
    }
    EXPECT_FALSE (engine.looping);
}
} // namespace
