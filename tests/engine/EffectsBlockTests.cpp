#include "EffectsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using effects_test::Chain;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Field = float tarv::Settings::*;
using Control = float tarv::Effects::Controls::*;

struct FieldCase
{
    const char* name;
    Field field;
    Control control;
    float input;
    float expected; // after the clamp or the fallback
};

class EffectsTargets : public testing::TestWithParam<FieldCase>
{
};

TEST_P (EffectsTargets, AreClampedAndRepaired)
{
    const auto c = GetParam();
    tarv::Settings settings;
    settings.*c.field = c.input;
    Chain chain (settings);
    EXPECT_EQ (chain.effects.target.*c.control, c.expected);
}

using C = tarv::Effects::Controls;
using S = tarv::Settings;

INSTANTIATE_TEST_SUITE_P (
    Controls, EffectsTargets,
    testing::Values (
        FieldCase { "CutoffInRange", &S::cutoffHz, &C::cutoff, 440.0f, 440.0f },
        FieldCase { "CutoffLow", &S::cutoffHz, &C::cutoff, 1.0f, 20.0f },
        FieldCase { "CutoffHigh", &S::cutoffHz, &C::cutoff, 1.0e6f, 20000.0f },
        FieldCase { "CutoffNan", &S::cutoffHz, &C::cutoff, nan, 20000.0f },
        FieldCase { "CutoffMinusInf", &S::cutoffHz, &C::cutoff, -inf, 20000.0f },
        FieldCase { "DriveHigh", &S::drive, &C::drive, 3.0f, 1.0f },
        FieldCase { "DriveNegative", &S::drive, &C::drive, -0.5f, 0.0f },
        FieldCase { "DriveNan", &S::drive, &C::drive, nan, 0.0f },
        FieldCase { "ChorusInf", &S::chorus, &C::chorus, inf, 1.0f },
        FieldCase { "ChorusNan", &S::chorus, &C::chorus, nan, 0.0f },
        FieldCase { "PhaserInRange", &S::phaser, &C::phaser, 0.3f, 0.3f },
        FieldCase { "PhaserMinusInf", &S::phaser, &C::phaser, -inf, 0.0f },
        FieldCase { "DelayHigh", &S::delay, &C::delay, 1.5f, 1.0f },
        FieldCase { "DelayNan", &S::delay, &C::delay, nan, 0.0f },
        FieldCase { "RoomHigh", &S::roomMix, &C::room, 2.0f, 1.0f },
        FieldCase { "RoomNan", &S::roomMix, &C::room, nan, 0.0f },
        FieldCase { "ResonanceHigh", &S::resonance, &C::resonance, 9.0f, 1.0f },
        FieldCase { "ResonanceNan", &S::resonance, &C::resonance, nan, 0.0f },
        FieldCase { "ResonanceInf", &S::resonance, &C::resonance, inf, 0.0f },
        FieldCase { "RoomToneLow", &S::roomTone, &C::roomTone, -1.0f, 0.0f },
        FieldCase { "RoomToneNan", &S::roomTone, &C::roomTone, nan, 0.5f },
        FieldCase { "RoomToneInf", &S::roomTone, &C::roomTone, inf, 0.5f }),
    [] (const testing::TestParamInfo<FieldCase>& info) { return std::string (info.param.name); });

TEST (EffectsBeginBlock, FilterModeSelectsOneWeightAfterClamping)
{
    const struct
    {
        int mode;
        std::size_t selected;
    } cases[] { { 0, 0 }, { 1, 1 }, { 2, 2 }, { -7, 0 }, { 3, 2 }, { std::numeric_limits<int>::max(), 2 } };

    for (const auto& c : cases)
    {
        tarv::Settings settings;
        settings.filterMode = c.mode;
        Chain chain (settings);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ (chain.effects.filterMixTarget[i], i == c.selected ? 1.0f : 0.0f) << "mode " << c.mode;
    }
}

TEST (EffectsBeginBlock, SmoothingIsATenMillisecondOnePole)
{
    for (double sampleRate : { 8000.0, 48000.0, 384000.0 })
    {
        Chain chain ({}, sampleRate);
        // (1 - s)^(0.01 fs) = 1 / e: one time constant in 10 ms
        const double frames = 0.01 * sampleRate;
        EXPECT_NEAR (std::pow (1.0 - chain.effects.smoothing, frames), std::exp (-1.0), 1.0e-5) << sampleRate;
    }
}

TEST (EffectsBeginBlock, EchoTimeIsAnEighthNoteInSamples)
{
    tarv::Settings settings;
    Chain chain (settings);
    EXPECT_EQ (chain.effects.echoDelay, 12000.0); // 120 BPM at 48 kHz

    settings.bpm = 137.0;
    chain.apply (settings);
    EXPECT_DOUBLE_EQ (chain.effects.echoDelay, 30.0 * 48000.0 / 137.0) << "not rounded to whole samples";
}

TEST (EffectsReset, RestoresIdleStateAndKeepsBlockValues)
{
    tarv::Settings settings;
    settings.cutoffHz = 500.0f;
    settings.roomMix = 1.0f;
    settings.delay = 1.0f;
    settings.filterMode = 2;
    settings.roomTime = 0.3f;
    settings.bpm = 90.0;
    Chain chain (settings);
    for (int n = 0; n < 5000; ++n)
        chain.step (n % 7 == 0 ? 0.9f : -0.2f, 0.3f);

    auto& fx = chain.effects;
    const auto smoothing = fx.smoothing;
    fx.reset();

    EXPECT_EQ (fx.lfoPhase, 0.0);
    EXPECT_EQ (fx.current.cutoff, 20000.0f);
    EXPECT_EQ (fx.current.room, 0.0f);
    EXPECT_EQ (fx.current.roomTone, 0.5f);
    EXPECT_EQ (fx.filterMix, (std::array<float, 3> { 1.0f, 0.0f, 0.0f }));
    EXPECT_EQ (fx.filterMixTarget, (std::array<float, 3> { 1.0f, 0.0f, 0.0f }));
    for (std::size_t j = 0; j < 8; ++j)
    {
        EXPECT_EQ (fx.roomGain[j], 0.7f);
        EXPECT_EQ (fx.roomGainTarget[j], 0.7f);
        EXPECT_EQ (fx.roomDamp[j], 0.0f);
        EXPECT_EQ (fx.roomPos[j], 0u);
        for (float v : fx.roomLine[j])
            ASSERT_EQ (v, 0.0f);
    }
    for (const auto& line : fx.echoLine)
        for (float v : line)
            ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (fx.echoPos, 0u);
    EXPECT_EQ (fx.chorusPos, 0u);
    EXPECT_EQ (fx.svfLow[0], 0.0);
    EXPECT_EQ (fx.svfBand[1], 0.0);
    EXPECT_EQ (fx.phaserState[1][3], 0.0f);

    EXPECT_EQ (fx.target.cutoff, 500.0f) << "targets stay until the next block";
    EXPECT_EQ (fx.target.room, 1.0f);
    EXPECT_EQ (fx.echoDelay, 16000.0);
    EXPECT_EQ (fx.smoothing, smoothing);
    EXPECT_EQ (fx.sampleRate, 48000.0);
}

TEST (EffectsFrame, SharedPositionsWrapAtTheLineLengths)
{
    Chain chain;
    const auto echoLength = chain.effects.echoLine[0].size();
    for (std::size_t n = 0; n < echoLength; ++n)
        chain.step (0.0f, 0.0f);

    EXPECT_EQ (chain.effects.echoPos, 0u);
    EXPECT_EQ (chain.effects.chorusPos, echoLength % chain.effects.chorusLine[0].size());
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ (chain.effects.roomPos[j], echoLength % chain.effects.roomLine[j].size()) << "line " << j;
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ (chain.effects.diffuserPos[k], echoLength % chain.effects.diffuserLine[k].size()) << "diffuser " << k;
    EXPECT_NEAR (chain.effects.lfoPhase, std::fmod (0.35 * static_cast<double> (echoLength) / 48000.0, 1.0), 1.0e-9);
}
} // namespace
