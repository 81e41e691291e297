/*
 * Drives the engine through EngineRig with inputs outside the normal range: settings that are not
 * finite or out of bounds, odd block sizes, one buffer shared by both channels, and low and high
 * sample rates. Most tests follow the same order: run audio to fill the rings, press capture to
 * start the loop, then inspect the engine's state or its output. Settings reach the engine with
 * the next block, so a change to the rig's settings has to be followed by a run, a capture or an
 * empty block before it can be checked.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tarv::test;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

struct ControlCase
{
    const char* name;
    // Runs after the test has set its own values, so a case that spoils tighten replaces the
    // test's 0.5.
    std::function<void (tarv::Settings&)> spoil;
};

class BadControls : public testing::TestWithParam<ControlCase>
{
};

TEST_P (BadControls, KeepTheOutputFiniteAndTheLoopInBounds)
{
    // Each mode gets its own rig, so a loop or smoothed value spoiled in manual mode cannot carry
    // over into the automatic run.
    for (const bool manual : { true, false })
    {
        EngineRig rig;
        rig.settings.manualMode = manual;
        rig.settings.tighten = 0.5f;
        GetParam().spoil (rig.settings);

        // A failed ASSERT inside this lambda returns from the lambda, not from the test, so later
        // blocks still run after a failure. Output is checked at each sample, the loop state once
        // per call, as it stands after the run.
        const auto checkBlock = [&] (const Output& out)
        {
            for (std::size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
            const auto& e = rig.engine;
            if (e.state().looping)
            {
                // The lengths form one chain: 16 <= minimum <= loop <= initial <= capacity - 1. At
                // 48 kHz the ring holds 768001 samples, so the last bound is 768000. Position and
                // onset are offsets into the loop and the region, hence strictly below their
                // lengths.
                ASSERT_LE (16, e.state().minimumLength);
                ASSERT_LE (e.state().minimumLength, e.state().loopLength);
                ASSERT_LE (e.state().loopLength, e.state().initialLength);
                ASSERT_LE (e.state().initialLength, e.state().capacity - 1);
                ASSERT_LE (0, e.state().playPosition);
                ASSERT_LT (e.state().playPosition, e.state().loopLength);
                ASSERT_LE (0, e.state().onsetOffset);
                ASSERT_LT (e.state().onsetOffset, e.state().initialLength);
            }
        };

        checkBlock (rig.run (beat, sine (440.0, 0.5f)));
        rig.settings.capture = true;
        // Capture stays held for eight half beats, 96000 samples, so one loop plays on under the
        // spoiled setting instead of being captured anew.
        for (int block = 0; block < 8; ++block)
            checkBlock (rig.run (beat / 2, sine (440.0, 0.5f)));
        ASSERT_TRUE (rig.engine.state().looping) << "manual " << manual;
        rig.settings.capture = false;
        // The gate needs about 240 samples to close and this run has 24000, so a loop still active
        // afterwards never saw its release finish.
        checkBlock (rig.run (beat, sine (440.0, 0.5f)));
        ASSERT_FALSE (rig.engine.state().looping) << "manual " << manual;
    }
}

// T is deduced from both the field and the value, so the two types must match exactly. That is why
// double fields need dnan and dinf while float fields take fnan and inf.
template <typename T>
ControlCase spoiled (const char* name, T tarv::Settings::*field, T value)
{
    return { name, [=] (tarv::Settings& s) { s.*field = value; } };
}

constexpr double dinf = std::numeric_limits<double>::infinity();
constexpr double dnan = std::numeric_limits<double>::quiet_NaN();

// Each entry spoils one field and leaves the others valid. The names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (
    Table, BadControls,
    testing::Values (
        spoiled ("bpmNaN", &tarv::Settings::bpm, dnan), spoiled ("bpmInf", &tarv::Settings::bpm, dinf),
        spoiled ("bpmMinusInf", &tarv::Settings::bpm, -dinf), spoiled ("bpmZero", &tarv::Settings::bpm, 0.0),
        spoiled ("bpmNegative", &tarv::Settings::bpm, -120.0),
        spoiled ("initialNaN", &tarv::Settings::initialBeats, dnan),
        spoiled ("initialInf", &tarv::Settings::initialBeats, dinf),
        spoiled ("initialNegative", &tarv::Settings::initialBeats, -1.0),
        spoiled ("initialHuge", &tarv::Settings::initialBeats, 1.0e300),
        spoiled ("minimumNaN", &tarv::Settings::minimumBeats, dnan),
        spoiled ("minimumMinusInf", &tarv::Settings::minimumBeats, -dinf),
        spoiled ("minimumHuge", &tarv::Settings::minimumBeats, 1.0e300),
        spoiled ("sweepNaN", &tarv::Settings::sweepBeats, dnan),
        spoiled ("sweepInf", &tarv::Settings::sweepBeats, dinf),
        spoiled ("sweepZero", &tarv::Settings::sweepBeats, 0.0),
        spoiled ("sweepNegative", &tarv::Settings::sweepBeats, -8.0), spoiled ("mixNaN", &tarv::Settings::mix, fnan),
        spoiled ("mixInf", &tarv::Settings::mix, inf), spoiled ("mixNegative", &tarv::Settings::mix, -3.0f),
        spoiled ("crushNaN", &tarv::Settings::crush, fnan), spoiled ("crushInf", &tarv::Settings::crush, inf),
        spoiled ("crushNegative", &tarv::Settings::crush, -1.0f), spoiled ("crushAbove", &tarv::Settings::crush, 7.0f),
        spoiled ("gainNaN", &tarv::Settings::outputGain, fnan), spoiled ("gainInf", &tarv::Settings::outputGain, inf),
        spoiled ("gainNegative", &tarv::Settings::outputGain, -2.0f),
        spoiled ("tightenNaN", &tarv::Settings::tighten, fnan), spoiled ("tightenInf", &tarv::Settings::tighten, inf),
        spoiled ("tightenMinusInf", &tarv::Settings::tighten, -inf), spoiled ("decayNaN", &tarv::Settings::decay, fnan),
        spoiled ("decayInf", &tarv::Settings::decay, inf), spoiled ("decayMinusInf", &tarv::Settings::decay, -inf),
        spoiled ("decayAbove", &tarv::Settings::decay, 4.0f)),
    [] (const auto& info) { return std::string (info.param.name); });

struct FallbackCase
{
    const char* name;
    float mix, gain, decay;
    float smoothedMix, smoothedGain, smoothedDecay;
};

TEST (BadControls, FallBackOrClampBeforeSmoothing)
{
    // Out of range: clamped to mix 0..1, gain 0..2, decay 0..1. Not finite:
    // the record's defaults (mix 1, gain 1, decay 1).
    const FallbackCase cases[] {
        { "inRange", 0.3f, 1.5f, 0.2f, 0.3f, 1.5f, 0.2f },  { "above", 4.0f, 9.0f, 3.0f, 1.0f, 2.0f, 1.0f },
        { "below", -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f }, { "nan", fnan, fnan, fnan, 1.0f, 1.0f, 1.0f },
        { "plusInf", inf, inf, inf, 1.0f, 1.0f, 1.0f },     { "minusInf", -inf, -inf, -inf, 1.0f, 1.0f, 1.0f },
    };
    // Infinity must be caught before clamping: a gain of 9 is clamped to 2, but a gain of plus
    // infinity falls back to 1. Likewise a mix of -1 gives 0, while minus infinity gives 1.
    for (const auto& c : cases)
    {
        // A new rig for each case leaves no smoothed values from the case before to glide away
        // from.
        EngineRig rig;
        rig.settings.mix = c.mix;
        rig.settings.outputGain = c.gain;
        rig.settings.decay = c.decay;
        rig.emptyBlock(); // the snap sets the smoothed values to their targets
        EXPECT_EQ (rig.engine.state().glides.mix(), c.smoothedMix) << c.name;
        EXPECT_EQ (rig.engine.state().glides.gain(), c.smoothedGain) << c.name;
        EXPECT_EQ (rig.engine.state().glides.decay(), c.smoothedDecay) << c.name;
    }
}

TEST (BlockSizes, AnyChunkingGivesTheSameAudio)
{
    // Whole phases (record, loop with a tighten move, release), each cut
    // into blocks of the pattern's sizes, zero-sample blocks included.
    const std::vector<std::vector<int>> patterns { { 1 }, { 512 }, { 8192 }, { 0, 7, 1, 0, 333, 64, 2049 } };
    std::vector<Output> results;

    for (const auto& pattern : patterns)
    {
        EngineRig rig;
        rig.settings.crush = 0.3f;
        rig.settings.decay = 0.6f;
        Output all;
        // Carries on across phases, so the pattern does not restart when a setting changes.
        std::size_t next = 0;
        const auto phase = [&] (int n)
        {
            // A zero-sample block leaves done unchanged but still advances next, so the loop ends
            // as long as the pattern has a positive size.
            for (int done = 0; done < n;)
            {
                // Cutting the last block at the phase's end makes each setting change land on the
                // same sample for all patterns. With 8192 and a 24000-sample phase the blocks are
                // 8192, 8192 and 7616.
                const int count = std::min (pattern[next++ % pattern.size()], n - done);
                const auto out = rig.run (count, sine (330.0, 0.7f), sine (550.0, 0.4f), count);
                if (count == 0)
                    rig.emptyBlock();
                all.left.insert (all.left.end(), out.left.begin(), out.left.end());
                all.right.insert (all.right.end(), out.right.begin(), out.right.end());
                done += count;
            }
        };

        phase (beat);
        rig.settings.capture = true;
        phase (beat + 1234);
        rig.settings.tighten = 0.7f;
        phase (beat);
        rig.settings.capture = false;
        phase (beat / 2);
        results.push_back (all);
    }

    // The one-sample pattern is the reference. Vector equality has no tolerance, so even a
    // last-bit rounding difference between chunkings fails.
    for (std::size_t p = 1; p < results.size(); ++p)
    {
        EXPECT_TRUE (results[p].left == results[0].left) << "pattern " << p;
        EXPECT_TRUE (results[p].right == results[0].right) << "pattern " << p;
    }
}

TEST (Mono, SharedBufferCarriesTheRightHandResult)
{
    // The two rings get different material so the two results differ.
    const Signal rightInput = sine (440.0, -0.25f);
    EngineRig stereo, mono;
    // Both rigs get the same history in separate buffers, so they enter the final block in equal
    // states and differ there just in how the buffers are passed.
    for (auto* rig : { &stereo, &mono })
    {
        rig->settings.mix = 0.5f;
        rig->run (beat, sine (440.0, 0.5f), rightInput);
        rig->capture();
        rig->run (beat / 2, sine (440.0, 0.5f), rightInput);
    }

    std::vector<float> left (beat), right (beat), shared (beat);
    // A shared buffer can carry one input signal, so the stereo rig gets that signal on both
    // sides. The difference between its results comes from the rings alone. At half mix the input
    // is audible too, so reading the right input after writing the left result would show.
    for (int i = 0; i < beat; ++i)
        left[static_cast<std::size_t> (i)] = right[static_cast<std::size_t> (i)] =
            shared[static_cast<std::size_t> (i)] = sine (220.0, 0.3f) (i);

    stereo.engine.process (left.data(), right.data(), beat, stereo.settings);
    mono.engine.process (shared.data(), shared.data(), beat, mono.settings);

    EXPECT_TRUE (shared == right);
    EXPECT_FALSE (left == right) << "the check needs different left and right results";
}

TEST (BlockSizes, NegativeCountRunsOnlyTheBlockLogic)
{
    EngineRig rig;
    rig.run (beat, sine (440.0, 0.5f));
    rig.settings.capture = true;
    float sample = 0.25f;
    // The count of -5 must act like an empty block: the press starts the loop, but the position
    // stays at 0 and the one sample is left alone.
    rig.engine.process (&sample, &sample, -5, rig.settings);
    EXPECT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().playPosition, 0);
    EXPECT_EQ (sample, 0.25f);
}

struct RateCase
{
    double sampleRate;
    int beatLength; // one beat at 120 BPM
    int fiveMilliseconds;
};

TEST (SampleRates, TimesFollowThePreparedRate)
{
    for (const auto c :
         { RateCase { 8000.0, 4000, 40 }, RateCase { 44100.0, 22050, 220 }, RateCase { 384000.0, 192000, 1920 } })
    {
        EngineRig rig (c.sampleRate);
        rig.run (c.beatLength, sine (440.0, 0.5f));
        rig.capture();
        EXPECT_EQ (rig.engine.state().initialLength, c.beatLength) << c.sampleRate;

        int opening = 0;
        // Steps one sample at a time to count how long the gate takes to open; the limit of 10000
        // ends the loop if it never does. The tolerance of one covers rounding in the ramp, and 5
        // ms at 44.1 kHz is 220.5 samples.
        while (rig.engine.state().glides.gate() < 1.0f && opening < 10000)
        {
            rig.run (1, silence());
            ++opening;
        }
        EXPECT_NEAR (opening, c.fiveMilliseconds, 1) << c.sampleRate;

        // The new tighten value takes effect in the next block, so one sample is enough to start
        // the crossfade. Its length is a whole number and is compared exactly, 220 for the 220.5
        // above.
        rig.settings.tighten = 1.0f;
        rig.run (1, silence());
        EXPECT_EQ (rig.engine.state().fadeTotal, c.fiveMilliseconds) << c.sampleRate;
    }
}
} // namespace
