/*
 * Checks the effects chain from the inside: how a block's settings become control targets, how the
 * parts advance frame by frame, and what a reset restores, keeps or puts off. A Chain is built
 * from settings and applies them at once; `apply` hands over new ones and `step` runs one stereo
 * frame, so a test sets up, steps where needed, then reads the stages' state. Targets come from
 * the block's settings, while current values and line positions move with the frames. The last
 * test compares the oscillator's jump over many frames with the same number of single steps.
 */
#include "EffectsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace
{
using effects_test::Chain;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Field = float tarv::Settings::*;
using Control = float tarv::Effects::Controls::*;

// Pointers to members let one test body cover many controls: `field` is written in the settings
// and `control` is read from the targets. The two need not share a name, as roomMix feeds room.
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
    EXPECT_EQ (chain.effects.stages().controls.target().*c.control, c.expected);
}

using C = tarv::Effects::Controls;
using S = tarv::Settings;

// Controls differ in how they treat infinity. For chorus, +inf is clamped to 1 like a large
// number, but for resonance it gives 0, although a finite 9 gives 1. Cutoff goes to 20000 even for
// -inf, where clamping would give 20, and room tone falls back to its middle value 0.5. NaN has no
// side to clamp to, so it needs a fallback in the controls tested with it.
INSTANTIATE_TEST_SUITE_P (Controls, EffectsTargets,
                          testing::Values (FieldCase { "CutoffInRange", &S::cutoffHz, &C::cutoff, 440.0f, 440.0f },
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
        // A mode out of range selects the nearest end: -7 gives weight 0, 3 gives weight 2.
        // Checking all three weights also catches a second one left on.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ (chain.effects.stages().controls.mixTarget()[i], i == c.selected ? 1.0f : 0.0f)
                << "mode " << c.mode;
    }
}

TEST (EffectsBeginBlock, SmoothingIsATenMillisecondOnePole)
{
    for (double sampleRate : { 8000.0, 48000.0, 384000.0 })
    {
        Chain chain ({}, sampleRate);
        // (1 - s)^(0.01 fs) = 1 / e: one time constant in 10 ms
        const double frames = 0.01 * sampleRate;
        // At 48 kHz that is 480 frames, so s = 1 - e^(-1/480), about 0.00208. The power magnifies
        // a small rounding error in s, over up to 3840 frames at 384 kHz, hence the tolerance.
        EXPECT_NEAR (std::pow (1.0 - chain.effects.stages().controls.smoothing(), frames), std::exp (-1.0), 1.0e-5)
            << sampleRate;
    }
}

TEST (EffectsBeginBlock, EchoTimeIsAnEighthNoteInSamples)
{
    tarv::Settings settings;
    Chain chain (settings);
    EXPECT_EQ (chain.effects.stages().delay.delaySamples(), 12000.0); // 120 BPM at 48 kHz

    settings.bpm = 137.0;
    // The new time holds as soon as the settings are applied, without a frame in between: 1440000
    // / 137 is about 10510.95 samples.
    chain.apply (settings);
    EXPECT_DOUBLE_EQ (chain.effects.stages().delay.delaySamples(), 30.0 * 48000.0 / 137.0)
        << "not rounded to whole samples";
}

namespace
{
template <typename Lines>
std::size_t slotsThatDiffer (const Lines& before, const Lines& after)
{
    // Counts the slots whose value changed between two snapshots of the same shape; `after` is
    // indexed by the sizes of `before`. A slot rewritten with an equal value isn't counted, so the
    // result is at most the number of slots written.
    std::size_t count = 0;
    for (std::size_t j = 0; j < before.size(); ++j)
        for (std::size_t i = 0; i < before[j].size(); ++i)
            count += before[j][i] != after[j][i] ? 1u : 0u;
    return count;
}
} // namespace

// The echo and room lines hold seconds of audio at high rates: a reset
// leaves them be, and the frames after it zero them a stretch at a time,
// never more than a stretch (and what they write) within a 64-frame block.
TEST (EffectsReset, ClearsTheLongLinesAStretchAtATime)
{
    tarv::Settings settings;
    settings.roomMix = settings.delay = 1.0f;
    settings.bpm = 30.0; // the longest echo
    Chain chain (settings);
    // 2.5 s at 48 kHz, well over the 1 s echo at 30 BPM, with a nonzero input on both channels, so
    // that the lines hold plenty of sound to clear.
    for (int n = 0; n < 120000; ++n)
        chain.step (n % 7 == 0 ? 0.9f : -0.2f, 0.3f);

    const auto& fx = chain.effects.stages();
    // Without a reference these are copies, so they keep the state from before the reset while
    // `fx` follows the live stages.
    auto echo = fx.delay.lines();
    auto room = fx.room.lines();
    chain.effects.reset();
    EXPECT_EQ (slotsThatDiffer (echo, fx.delay.lines()), 0u);
    EXPECT_EQ (slotsThatDiffer (room, fx.room.lines()), 0u);

    constexpr std::size_t block = 64;
    const std::size_t bound = 2 * (tarv::LazyLineClear::stretchSlots + block); // two lines per stage at least
    int blocks = 0;
    while (fx.delay.zeroedUpTo() < fx.delay.lines()[0].size())
    {
        echo = fx.delay.lines();
        room = fx.room.lines();
        for (std::size_t n = 0; n < block; ++n)
            chain.step (0.5f, -0.5f);
        ASSERT_LE (slotsThatDiffer (echo, fx.delay.lines()), bound) << "block " << blocks;
        ASSERT_LE (slotsThatDiffer (room, fx.room.lines()), 12 * (tarv::LazyLineClear::stretchSlots + block))
            << "block " << blocks;
        ++blocks;
    }
    // 500 blocks are 32000 frames, two thirds of a second at 48 kHz.
    EXPECT_GT (blocks, 500) << "the echo lines took many blocks to clear";
}

TEST (EffectsReset, RestoresIdleStateAndKeepsBlockValues)
{
    tarv::Settings settings;
    // Values away from the idle ones, so that a reset that missed something shows.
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
    const auto smoothing = fx.stages().controls.smoothing();
    fx.reset();

    EXPECT_EQ (fx.stages().oscillator.phase(), 0.0);
    EXPECT_EQ (fx.stages().controls.current().cutoff, 20000.0f);
    EXPECT_EQ (fx.stages().controls.current().room, 0.0f);
    EXPECT_EQ (fx.stages().controls.current().roomTone, 0.5f);
    // Mode 2 was selected, yet both the weights and their targets go back to mode 0, unlike the
    // cutoff and room targets further down, which stay.
    EXPECT_EQ (fx.stages().controls.mix(), (std::array<float, 3> { 1.0f, 0.0f, 0.0f }));
    EXPECT_EQ (fx.stages().controls.mixTarget(), (std::array<float, 3> { 1.0f, 0.0f, 0.0f }));
    for (std::size_t j = 0; j < 8; ++j)
    {
        EXPECT_EQ (fx.stages().room.gains()[j], 0.7f);
        EXPECT_EQ (fx.stages().room.gainTargets()[j], 0.7f);
        EXPECT_EQ (fx.stages().room.state()[j], 0.0f);
        EXPECT_EQ (fx.stages().room.linePositions()[j], 0u);
        EXPECT_EQ (fx.stages().room.zeroedUpTo(), 0u) << "the lines are cleared as they run, not at once";
    }
    EXPECT_EQ (fx.stages().delay.zeroedUpTo(), 0u) << "the lines are cleared as they run, not at once";
    EXPECT_EQ (fx.stages().delay.position(), 0u);
    EXPECT_EQ (fx.stages().chorus.position(), 0u);
    EXPECT_EQ (fx.stages().filter.state().low[0], 0.0);
    EXPECT_EQ (fx.stages().filter.state().band[1], 0.0);
    EXPECT_EQ (fx.stages().phaser.state()[1][3], 0.0f);

    EXPECT_EQ (fx.stages().controls.target().cutoff, 500.0f) << "targets stay until the next block";
    EXPECT_EQ (fx.stages().controls.target().room, 1.0f);
    EXPECT_EQ (fx.stages().delay.delaySamples(), 16000.0);
    EXPECT_EQ (fx.stages().controls.smoothing(), smoothing);
    EXPECT_EQ (fx.sampleRate(), 48000.0);
}

TEST (EffectsFrame, SharedPositionsWrapAtTheLineLengths)
{
    Chain chain;
    const auto echoLength = chain.effects.stages().delay.lines()[0].size();
    for (std::size_t n = 0; n < echoLength; ++n)
        chain.step (0.0f, 0.0f);

    // The echo line has gone round exactly once. The other lines have lengths of their own, so
    // their positions are remainders of the same frame count.
    EXPECT_EQ (chain.effects.stages().delay.position(), 0u);
    EXPECT_EQ (chain.effects.stages().chorus.position(), echoLength % chain.effects.stages().chorus.lines()[0].size());
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ (chain.effects.stages().room.linePositions()[j],
                   echoLength % chain.effects.stages().room.lines()[j].size())
            << "line " << j;
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ (chain.effects.stages().room.diffuserPositions()[k],
                   echoLength % chain.effects.stages().room.diffusers()[k].size())
            << "diffuser " << k;
    // 0.35 turns a second. The tolerance is for the rounding that piles up when the phase is
    // advanced a step at a time.
    EXPECT_NEAR (chain.effects.stages().oscillator.phase(),
                 std::fmod (0.35 * static_cast<double> (echoLength) / 48000.0, 1.0), 1.0e-9);
}

//==============================================================================
struct SkipCase
{
    const char* name;
    double sampleRate;
    double phase;
    int frames;
};

std::ostream& operator<< (std::ostream& out, const SkipCase& c) { return out << c.name; }

class OscillatorSkip : public testing::TestWithParam<SkipCase>
{
};

// Each addition to the phase rounds, so adding n steps in one sum can end on other bits than n
// single additions. `skip` has to reproduce that rounding, which is why the test accepts no
// tolerance.
TEST_P (OscillatorSkip, LandsOnTheBitsOfAsManySteps)
{
    const auto c = GetParam();
    tarv::ModulationOscillator skipped, stepped;
    skipped.prepare (c.sampleRate);
    stepped.prepare (c.sampleRate);
    skipped.setPhase (c.phase);
    stepped.setPhase (c.phase);

    // In pieces of several lengths, so that pieces end inside binades, on
    // their edges and across the wrap.
    int done = 0;
    // Pieces of 1, 4, 13, 40, 121, 364 frames and so on, with the last cut to fit: of 1000 frames,
    // 543 are done by then and 457 remain, less than the next piece of 1093.
    for (int piece = 1; done < c.frames; piece = piece * 3 + 1)
    {
        const int count = std::min (piece, c.frames - done);
        skipped.skip (count);
        for (int i = 0; i < count; ++i)
            stepped.advance();
        done += count;
        const double expected = stepped.phase(), got = skipped.phase();
        ASSERT_EQ (std::memcmp (&expected, &got, sizeof (double)), 0)
            << "after " << done << " frames: " << got << " vs " << expected;
    }
}

// Several starts aim at one hard spot. At 44.1 kHz a step is 0.35 / 44100, about 7.9e-6, so
// 0.9999999 wraps on its first step; 0.4999999999 crosses 0.5, where the spacing between doubles
// grows twofold; 1e-300 vanishes in the first addition; 3.25 starts outside a single turn.
INSTANTIATE_TEST_SUITE_P (Cases, OscillatorSkip,
                          testing::Values (SkipCase { "fromZeroAcrossEveryBinade", 48000.0, 0.0, 300000 },
                                           SkipCase { "fromJustBelowTheWrap", 44100.0, 0.9999999, 200000 },
                                           SkipCase { "fromJustBelowABinadeEdge", 96000.0, 0.4999999999, 400000 },
                                           SkipCase { "lowRate", 8000.0, 0.123, 100000 },
                                           SkipCase { "highRate", 384000.0, 0.77, 2000000 },
                                           SkipCase { "oddRate", 22050.0, 1.0e-9, 150000 },
                                           SkipCase { "stepBiggerThanThePhase", 11025.0, 1.0e-300, 20000 },
                                           SkipCase { "outOfRangePhase", 48000.0, 3.25, 1000 }),
                          [] (const testing::TestParamInfo<SkipCase>& info) { return std::string (info.param.name); });
} // namespace
