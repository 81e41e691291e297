#include "EngineRig.h"
#include "support/EngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace tarv::test;

/** Captures a region of constant level 0.5 (DC) and returns the loop voice
    over the first cycle, indexed by play position. */
std::vector<float> firstCycleVoice (EngineRig& rig)
{
    rig.capture();
    std::vector<float> voice (static_cast<std::size_t> (rig.engine.state().loopLength));
    rig.runWatching (rig.engine.state().loopLength, silence(),
                     [&] (int position, float)
                     { voice[static_cast<std::size_t> (position)] = rig.engine.state().heldVoice[0]; });
    return voice;
}

struct EdgeCase
{
    const char* name;
    double sampleRate, bpm, beats;
    int loopLength, fadeLength;
};

class EdgeFade : public testing::TestWithParam<EdgeCase>
{
};

TEST_P (EdgeFade, SilencesBothEndsAndRampsLinearly)
{
    const auto c = GetParam();
    EngineRig rig (c.sampleRate);
    rig.settings.bpm = c.bpm;
    rig.settings.initialBeats = c.beats;
    rig.settings.minimumBeats = c.beats;
    rig.run (static_cast<int> (c.sampleRate), constant (0.5f));
    const auto voice = firstCycleVoice (rig);
    ASSERT_EQ (static_cast<int> (voice.size()), c.loopLength);

    const auto last = voice.size() - 1;
    EXPECT_EQ (voice[0], 0.0f);
    EXPECT_EQ (voice[last], 0.0f);
    for (int i = 1; i < c.fadeLength; ++i)
    {
        const float ramp = 0.5f * static_cast<float> (i) / static_cast<float> (c.fadeLength);
        EXPECT_FLOAT_EQ (voice[static_cast<std::size_t> (i)], ramp) << "fade-in step " << i;
        EXPECT_FLOAT_EQ (voice[last - static_cast<std::size_t> (i)], ramp) << "fade-out step " << i;
    }
    for (auto i = static_cast<std::size_t> (c.fadeLength); i <= last - static_cast<std::size_t> (c.fadeLength); ++i)
        ASSERT_EQ (voice[i], 0.5f) << "full level between the fades at " << i;
}

INSTANTIATE_TEST_SUITE_P (Table, EdgeFade,
                          testing::Values (
                              // 1 ms = 48 samples at 48 kHz
                              EdgeCase { "beatAt48k", 48000.0, 120.0, 1.0, beat, 48 },
                              // 1/64 beat at 300 BPM and 8 kHz = 25 samples; an eighth of it is 3
                              EdgeCase { "shortAt8k", 8000.0, 300.0, 0.015625, 25, 3 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (EdgeFade, ShortestLoopRampsInHalves)
{
    // No tempo gives a 16-sample loop, the lower bound of the length; set
    // one up inside a captured region.
    EngineRig rig;
    rig.run (beat, constant (0.5f));
    rig.capture();
    auto& e = rig.engine;
    tarv::test::EngineProbe::setLoopLength (e, 16);

    std::vector<float> voice (16);
    rig.runWatching (16, silence(),
                     [&] (int position, float)
                     { voice[static_cast<std::size_t> (position)] = e.state().heldVoice[0]; });

    // 16 / 8 = 2 frames of fade at each end: silent end frames, then half level.
    const std::vector<float> expected { 0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,  0.5f,
                                        0.5f, 0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.0f };
    EXPECT_EQ (voice, expected);
}

struct DecayCase
{
    float decay;
    double rate; // k of the envelope exp(-k * phase)
};

TEST (DecayEnvelope, FollowsTheTailPresetsAndRestartsEveryCycle)
{
    // "Full", "Open", "Short", "Pluck" and 0 %: k = 8 (1 - d)^2 / (d + 0.02) = 0, 1,
    // 8 * 0.65^2 / 0.37 (about 9.14), 54 and 400.
    for (const auto c : { DecayCase { 1.0f, 0.0 }, DecayCase { 0.7f, 1.0 }, DecayCase { 0.35f, 3.38 / 0.37 },
                          DecayCase { 0.1f, 54.0 }, DecayCase { 0.0f, 400.0 } })
    {
        EngineRig rig;
        rig.settings.decay = c.decay;
        rig.run (beat, constant (0.5f));
        const auto first = firstCycleVoice (rig);

        for (const int position : { 48, beat / 4, beat / 2, beat - 49 })
        {
            const double expected = 0.5 * std::exp (-c.rate * position / beat);
            EXPECT_NEAR (first[static_cast<std::size_t> (position)], expected, 1.0e-3 * expected + 1.0e-9)
                << "decay " << c.decay << " at " << position;
        }

        // The next repeat starts from full level again.
        std::vector<float> second (first.size());
        rig.runWatching (beat, silence(),
                         [&] (int position, float)
                         { second[static_cast<std::size_t> (position)] = rig.engine.state().heldVoice[0]; });
        EXPECT_EQ (second, first) << "decay " << c.decay;
    }
}

TEST (DecayEnvelope, ZeroDecayFallsSixtyDecibelsWithinTwoPercentOfTheCycle)
{
    EngineRig rig;
    rig.settings.decay = 0.0f;
    rig.run (beat, constant (0.5f));
    const auto voice = firstCycleVoice (rig);
    // exp (-400 x) = 1/1000 at x = ln (1000) / 400, about 1.73 % of the cycle
    const auto within = static_cast<std::size_t> (0.0175 * beat);
    for (std::size_t i = within; i < voice.size(); ++i)
        ASSERT_LT (voice[i], 0.5f * 1.0e-3f) << i;
}

TEST (DecayEnvelope, FullDecayPlaysAtTheRingsLevel)
{
    // A 1 kHz tone at 0.5: with no decay the repeats have the input's level.
    EngineRig rig;
    rig.run (beat, sine (1000.0, 0.5f));
    rig.capture();
    rig.run (beat, silence());
    const auto out = rig.run (beat, silence());

    double sumSquares = 0.0;
    for (int i = ms; i < beat - ms; ++i)
        sumSquares +=
            static_cast<double> (out.left[static_cast<std::size_t> (i)]) * out.left[static_cast<std::size_t> (i)];
    const double rms = std::sqrt (sumSquares / (beat - 2 * ms));
    EXPECT_NEAR (rms, 0.5 / std::sqrt (2.0), 0.005);
}

struct CrushCase
{
    float amount;
    int hold;   // frames each voice value is held
    float step; // quantisation step
};

class BitCrush : public testing::TestWithParam<CrushCase>
{
};

TEST_P (BitCrush, HoldsAndQuantisesTheVoice)
{
    const auto c = GetParam();
    EngineRig rig;
    rig.settings.crush = c.amount;
    // A full-scale ramp from -1 to 1 over the region.
    rig.run (beat, [] (long n) { return -1.0f + 2.0f * static_cast<float> (n) / static_cast<float> (beat - 1); });
    rig.capture();
    ASSERT_EQ (rig.engine.state().onsetOffset, 0);

    std::set<float> values;
    float previous = 0.0f;
    rig.runWatching (2 * beat, silence(),
                     [&] (int position, float)
                     {
                         const float v = rig.engine.state().heldVoice[0];
                         values.insert (v);
                         ASSERT_LE (std::abs (v), 1.0f);
                         ASSERT_EQ (v / c.step, std::round (v / c.step)) << "not on the grid at " << position;
                         if (position % c.hold != 0)
                             ASSERT_EQ (v, previous) << "changed inside a hold period at " << position;
                         previous = v;
                     });

    if (c.amount == 1.0f)
        EXPECT_EQ (values.size(), 33u) << "-1, -15/16, ..., 15/16, 1";
}

INSTANTIATE_TEST_SUITE_P (Amounts, BitCrush,
                          testing::Values (
                              // 64 frames (750 Hz at 48 kHz), 16 levels: steps of 1/16
                              CrushCase { 1.0f, 64, 1.0f / 16.0f },
                              // 63 * 0.25 + 1 = 16 frames, 2^10 levels
                              CrushCase { 0.5f, 16, 1.0f / 1024.0f }));

TEST (BitCrush, ZeroLeavesTheVoiceUntouched)
{
    EngineRig rig;
    rig.settings.crush = 0.0f;
    rig.run (beat, sine (1234.5, 0.7f));
    rig.capture();
    rig.runWatching (
        beat / 2, silence(),
        [&] (int position, float)
        {
            const auto& e = rig.engine;
            if (position >= ms)
                ASSERT_EQ (e.state().heldVoice[0],
                           e.state().ringLeft[static_cast<std::size_t> (
                               (e.state().loopStart + (e.state().onsetOffset + position) % beat) % e.state().capacity)])
                    << position;
        });
}

TEST (Mix, ZeroGivesTheDryInputTimesTheGainWhileLooping)
{
    EngineRig rig;
    rig.settings.mix = 0.0f;
    rig.settings.outputGain = 0.5f;
    const auto input = sine (440.0, 0.8f);

    const auto check = [&] (const Output& out, long from)
    {
        for (std::size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_EQ (out.left[i], input (from + static_cast<long> (i)) * 0.5f) << from + static_cast<long> (i);
            ASSERT_EQ (out.right[i], input (from + static_cast<long> (i)) * 0.5f) << from + static_cast<long> (i);
        }
    };

    check (rig.run (beat, input), 0);
    rig.settings.capture = true;
    const long looping = rig.elapsed;
    check (rig.run (beat, input), looping);
    EXPECT_TRUE (rig.engine.state().looping);
    rig.settings.capture = false;
    const long releasing = rig.elapsed;
    check (rig.run (beat, input), releasing);
}

TEST (Gate, CrossfadesDryAndLoopInFiveMilliseconds)
{
    // A silent region, then a steady dry input: the dry signal fades out in
    // a straight line as the gate opens and back in when it closes.
    EngineRig rig;
    rig.run (beat, silence());
    rig.settings.capture = true;
    const auto opening = rig.run (2 * fiveMs, constant (0.5f));
    for (int i = 0; i < fiveMs - 1; ++i)
        ASSERT_NEAR (opening.left[static_cast<std::size_t> (i)], 0.5f * (1.0f - (i + 1.0f) / fiveMs), 1.0e-5f) << i;
    EXPECT_EQ (opening.left[fiveMs + 1], 0.0f) << "fully wet after 5 ms";

    rig.settings.capture = false;
    const auto closing = rig.run (2 * fiveMs, constant (0.5f));
    for (int i = 0; i < fiveMs - 1; ++i)
        ASSERT_NEAR (closing.left[static_cast<std::size_t> (i)], 0.5f * (i + 1.0f) / fiveMs, 1.0e-5f) << i;
    EXPECT_EQ (closing.left[fiveMs + 1], 0.5f) << "fully dry after 5 ms";
    EXPECT_FALSE (rig.engine.state().looping);
}

TEST (Smoothing, SnapsAfterResetAndGlidesAfterwards)
{
    EngineRig rig;
    rig.settings.outputGain = 0.25f;
    const auto first = rig.run (4, constant (1.0f));
    EXPECT_EQ (first.left[0], 0.25f) << "the first block after preparation starts at its target";

    rig.settings.outputGain = 1.0f;
    const auto glide = rig.run (20 * fiveMs, constant (1.0f));
    EXPECT_GT (glide.left[0], 0.25f);
    EXPECT_LT (glide.left[0], 0.26f);
    // One-pole with a 5 ms time constant: 1/e of the step is left after 5 ms.
    EXPECT_NEAR (glide.left[fiveMs - 1], 1.0f - 0.75f * std::exp (-1.0f), 0.002f);
    // A single precision one-pole stops a few hundred-thousandths short once
    // its steps fall below half an ulp.
    EXPECT_NEAR (glide.left.back(), 1.0f, 1.0e-5f);

    rig.engine.reset();
    rig.settings.outputGain = 0.5f;
    EXPECT_EQ (rig.run (1, constant (1.0f)).left[0], 0.5f) << "and again after a reset";
}

TEST (DcBlocker, DcMaterialDecaysWithTheTwelveHertzHighPass)
{
    EngineRig rig;
    rig.run (beat, constant (0.5f));
    rig.capture();
    const auto out = rig.run (beat, silence());

    // Time constant 1 / (2 pi 12 Hz) = 13.3 ms = 637 samples, counted from
    // the end of the 1 ms fade-in.
    const auto tau = static_cast<std::size_t> (rate / (twoPi * 12.0));
    EXPECT_NEAR (out.left[ms + tau], 0.5f * std::exp (-1.0f), 0.02f);

    double mean = 0.0;
    for (std::size_t i = beat / 2; i < beat - ms; ++i) // up to the 1 ms fade-out
        mean += out.left[i];
    mean /= beat / 2 - ms;
    EXPECT_LT (std::abs (mean), 1.0e-4) << "no DC left in the second half of the cycle";
}
} // namespace
