#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tarv::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct LengthCase
{
    const char* name;
    double sampleRate, bpm, initialBeats, minimumBeats;
    float tighten;
    bool manual;
    int initialLength, minimumLength, loopLength;
};

class CaptureLengths : public testing::TestWithParam<LengthCase>
{
};

TEST_P (CaptureLengths, FollowTempoRateAndTighten)
{
    const auto c = GetParam();
    EngineRig rig (c.sampleRate);
    rig.settings.bpm = c.bpm;
    rig.settings.initialBeats = c.initialBeats;
    rig.settings.minimumBeats = c.minimumBeats;
    rig.settings.tighten = c.tighten;
    rig.settings.manualMode = c.manual;
    rig.run (4800, sine (440.0, 0.5));
    rig.capture();

    ASSERT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().initialLength, c.initialLength);
    EXPECT_EQ (rig.engine.state().minimumLength, c.minimumLength);
    EXPECT_EQ (rig.engine.state().loopLength, c.loopLength);
    EXPECT_EQ (rig.engine.state().playPosition, 0);
    EXPECT_EQ (rig.engine.state().fadeRemaining, 0) << "a loop starts tightened without a crossfade";
}

INSTANTIATE_TEST_SUITE_P (
    Table, CaptureLengths,
    testing::Values (
        // one beat = 24000 at 120 BPM and 48 kHz; 1/16 beat = 1500; geometric steps in between
        LengthCase { "tighten0", 48000.0, 120.0, 1.0, 0.0625, 0.0f, true, 24000, 1500, 24000 },
        LengthCase { "tighten25", 48000.0, 120.0, 1.0, 0.0625, 0.25f, true, 24000, 1500, 12000 },
        LengthCase { "tighten50", 48000.0, 120.0, 1.0, 0.0625, 0.5f, true, 24000, 1500, 6000 },
        LengthCase { "tighten100", 48000.0, 120.0, 1.0, 0.0625, 1.0f, true, 24000, 1500, 1500 },
        // automatic mode starts at the captured length whatever "tighten" says
        LengthCase { "automatic", 48000.0, 120.0, 1.0, 0.0625, 1.0f, false, 24000, 1500, 24000 },
        // one beat at 90 BPM and 44.1 kHz = 29400; 1/16 of it = 1837.5, truncated
        LengthCase { "rate44k1", 44100.0, 90.0, 1.0, 0.0625, 0.0f, true, 29400, 1837, 29400 },
        // 8 beats at 30 BPM = 16 s = the ring minus one sample; longer requests stop at 8 beats
        LengthCase { "longest", 48000.0, 30.0, 16.0, 0.0625, 0.0f, true, 768000, 6000, 768000 },
        // below 1/64 beat: 1/64 of 24000 = 375
        LengthCase { "shortest", 48000.0, 120.0, 0.001, 0.001, 0.0f, true, 375, 375, 375 },
        // 1/64 beat at 300 BPM and 8 kHz = 25 samples
        LengthCase { "shortestAt8k", 8000.0, 300.0, 0.015625, 0.015625, 0.0f, true, 25, 25, 25 },
        // a minimum above the initial length is limited to it
        LengthCase { "minimumAboveInitial", 48000.0, 120.0, 1.0, 2.0, 1.0f, true, 24000, 24000, 24000 },
        // tempo limits: 1000 BPM acts as 300 (9600 per beat), 10 BPM as 30 (96000), NaN as 120
        LengthCase { "tempoAbove", 48000.0, 1000.0, 1.0, 0.0625, 0.0f, true, 9600, 600, 9600 },
        LengthCase { "tempoBelow", 48000.0, 10.0, 1.0, 0.0625, 0.0f, true, 96000, 6000, 96000 },
        LengthCase { "tempoNaN", 48000.0, nan, 1.0, 0.0625, 0.0f, true, 24000, 1500, 24000 },
        // tighten outside 0..1 or not finite: above 1 acts as 1, the rest as 0
        LengthCase { "tightenAbove", 48000.0, 120.0, 1.0, 0.0625, 2.0f, true, 24000, 1500, 1500 },
        LengthCase { "tightenNegative", 48000.0, 120.0, 1.0, 0.0625, -0.5f, true, 24000, 1500, 24000 },
        LengthCase { "tightenNaN", 48000.0, 120.0, 1.0, 0.0625, std::numeric_limits<float>::quiet_NaN(), true, 24000,
                     1500, 24000 },
        // non-finite note lengths fall back to one beat and 1/16 beat
        LengthCase { "beatsNaN", 48000.0, 120.0, nan, nan, 0.0f, true, 24000, 1500, 24000 }),
    [] (const auto& info) { return std::string (info.param.name); });

/** Records a loud sine for the whole ring, then resets, so that the ring
    holds old audio the next capture must not play. */
void fillRingThenReset (EngineRig& rig)
{
    rig.run (768000, sine (300.0, 0.5)); // 16 s at 48 kHz
    rig.engine.reset();
    rig.elapsed = 0;
}

TEST (Capture, HundredMillisecondsAfterResetHoldsSilenceThenTheRecordedPart)
{
    EngineRig rig;
    fillRingThenReset (rig);

    const long clickAt = 2400 + 100;       // 50 ms in, 100 samples into its 5 ms frame
    rig.run (4800, click (clickAt, 0.8f)); // 100 ms
    rig.capture();

    const auto& e = rig.engine;
    ASSERT_TRUE (e.state().looping);
    ASSERT_EQ (e.state().initialLength, beat);
    const int silent = beat - 4800; // 400 ms
    for (int i = 0; i < beat; ++i)
    {
        const auto slot = static_cast<std::size_t> ((e.state().loopStart + i) % e.state().capacity);
        const float expected = i == silent + clickAt ? 0.8f : 0.0f;
        ASSERT_EQ (e.state().ringSilence.read (e.state().ringLeft, slot), expected) << "region offset " << i;
        ASSERT_EQ (e.state().ringSilence.read (e.state().ringRight, slot), expected) << "region offset " << i;
    }

    // The cycle starts at the frame holding the click, so the click sounds
    // 100 samples into every repeat.
    EXPECT_EQ (e.state().onsetOffset, silent + 2400);

    const auto out = rig.run (3 * beat, silence());
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        int loudest = 0;
        for (int i = 1; i < beat; ++i)
            if (std::abs (out.left[static_cast<std::size_t> (cycle * beat + i)])
                > std::abs (out.left[static_cast<std::size_t> (cycle * beat + loudest)]))
                loudest = i;
        EXPECT_EQ (loudest, 100) << "cycle " << cycle;
    }
}

TEST (Capture, BeforeAnyAudioPlaysASilentLoop)
{
    EngineRig rig;
    fillRingThenReset (rig);
    rig.capture();

    ASSERT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().onsetOffset, 0);
    const auto out = rig.run (2 * beat, silence());
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.0f) << i;
        ASSERT_EQ (out.right[i], 0.0f) << i;
    }
}

struct OnsetCase
{
    const char* name;
    std::vector<std::pair<long, float>> hits; // (offset into the 500 ms region, amplitude)
    int onset;
};

class OnsetAlignment : public testing::TestWithParam<OnsetCase>
{
};

TEST_P (OnsetAlignment, StartsAtTheFirstFrameReachingThreeQuartersOfThePeak)
{
    const auto c = GetParam();
    EngineRig rig;

    // One second of pre-roll, then the 500 ms region, whose frames line up
    // with the region (48000 is a whole number of 240-sample frames).
    const long regionStart = 48000;
    std::vector<Signal> parts { silence() };
    for (const auto& [offset, amplitude] : c.hits)
        parts.push_back (hit (regionStart + offset, amplitude));
    rig.run (static_cast<int> (regionStart) + beat, sum (parts));
    rig.capture();

    ASSERT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().onsetOffset, c.onset);
}

INSTANTIATE_TEST_SUITE_P (
    Table, OnsetAlignment,
    testing::Values (
        // 14400 = 300 ms; the frame holding the rise is the loudest
        OnsetCase { "hitAt300ms", { { 14400, 0.9f } }, 14400 },
        OnsetCase { "hitInsideItsFrame", { { 14400 + 37, 0.9f } }, 14400 },
        // a hit that starts 200 samples into a frame leaves that frame below 75 %: the next frame wins
        OnsetCase { "hitLateInItsFrame", { { 14400 + 200, 0.9f } }, 14400 + 240 },
        // an earlier hit at half the amplitude has a quarter of the energy
        OnsetCase { "softHitBefore", { { 2400, 0.45f }, { 14400, 0.9f } }, 14400 },
        // an earlier hit at 90 % amplitude has 81 % of the energy, above the 75 % mark
        OnsetCase { "nearlyAsLoudBefore", { { 2400, 0.81f }, { 14400, 0.9f } }, 2400 },
        OnsetCase { "silentRegion", {}, 0 },
        // a hit 200 ms before the region is outside it
        OnsetCase { "hitBeforeTheRegion", { { -9600, 0.9f } }, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Capture, HeldOverConsecutiveBlocksCapturesOnce)
{
    EngineRig rig;
    rig.run (beat, sine (440.0, 0.5));
    rig.settings.capture = true;
    rig.run (512, silence());
    const int start = rig.engine.state().loopStart;
    rig.run (512, silence());
    rig.run (512, silence());

    EXPECT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().loopStart, start);
    EXPECT_EQ (rig.engine.state().playPosition, 3 * 512) << "the loop kept playing instead of starting over";
    EXPECT_EQ (rig.engine.state().sweepClock, 3 * 512.0);
}

TEST (Capture, AZeroSampleBlockSeesThePress)
{
    EngineRig rig;
    rig.run (beat, sine (440.0, 0.5));
    rig.capture(); // an empty block

    EXPECT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().initialLength, beat);
    EXPECT_EQ (rig.engine.state().playPosition, 0);
    EXPECT_TRUE (rig.engine.state().previousCapture);
}

TEST (Capture, RecordsIntoTheRingsAndEnergyFrames)
{
    EngineRig rig;
    rig.run (3 * fiveMs + 10, constant (0.5f), constant (-0.25f));

    const auto& e = rig.engine;
    EXPECT_EQ (e.state().writeIndex, 3 * fiveMs + 10);
    EXPECT_EQ (e.state().recordedCount, 3 * fiveMs + 10);
    EXPECT_EQ (e.state().totalRecorded, static_cast<std::uint64_t> (3 * fiveMs + 10));
    EXPECT_EQ (e.state().ringLeft[5], 0.5f);
    EXPECT_EQ (e.state().ringRight[5], -0.25f);
    EXPECT_EQ (e.state().frameSlot, 3);
    EXPECT_EQ (e.state().frameFill, 10) << "the open frame";
    for (int f = 0; f < 3; ++f)
    {
        const auto& frame = e.state().frames[static_cast<std::size_t> (f)];
        EXPECT_EQ (frame.endCount, static_cast<std::uint64_t> ((f + 1) * fiveMs));
        EXPECT_EQ (frame.startIndex, f * fiveMs);
        EXPECT_EQ (frame.energy, 0.15625f) << "(0.5^2 + 0.25^2) / 2";
    }
    EXPECT_EQ (e.state().frames[3].endCount, 0u);
}

TEST (Capture, RingWrapsAfterSixteenSeconds)
{
    EngineRig rig;
    rig.run (768001 + 100, constant (0.25f)); // the whole ring and 100 samples more
    EXPECT_EQ (rig.engine.state().writeIndex, 100);
    EXPECT_EQ (rig.engine.state().recordedCount, rig.engine.state().capacity);

    rig.capture();
    // The region wraps round the ring's end: 100 newest samples at the start of the ring.
    EXPECT_EQ (rig.engine.state().loopStart, 768001 + 100 - beat);
}

class Release : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.run (beat, sine (440.0, 0.5));
        rig.capture();
        rig.run (1000, silence());
        ASSERT_TRUE (rig.engine.state().looping);
        ASSERT_EQ (rig.engine.state().glides.gate(), 1.0f);
    }

    EngineRig rig;
};

TEST_F (Release, EndsTheLoopWhenTheGateHasFallen)
{
    const auto total = rig.engine.state().totalRecorded;
    const int write = rig.engine.state().writeIndex;
    rig.settings.capture = false;

    int framesToEnd = 0;
    while (rig.engine.state().looping && framesToEnd < 1000)
    {
        rig.run (1, silence());
        ++framesToEnd;
    }

    // 5 ms of gate ramp; allow one frame for the float steps landing on 0.
    EXPECT_GE (framesToEnd, fiveMs);
    EXPECT_LE (framesToEnd, fiveMs + 1);
    EXPECT_EQ (rig.engine.state().glides.gate(), 0.0f);
    EXPECT_EQ (rig.engine.state().totalRecorded, total + 1) << "the release frame's input is recorded";
    EXPECT_EQ (rig.engine.state().writeIndex, write + 1);
    EXPECT_EQ (rig.engine.state().recordedCount, 1) << "history restarts at the release";
    for (const auto& frame : rig.engine.state().frames)
        ASSERT_EQ (frame.endCount, 0u);
}

TEST_F (Release, PressingAgainWithinFiveMillisecondsKeepsTheLoop)
{
    const int start = rig.engine.state().loopStart;
    const int onset = rig.engine.state().onsetOffset;
    const int position = rig.engine.state().playPosition;

    rig.settings.capture = false;
    rig.run (fiveMs / 2, silence());
    EXPECT_TRUE (rig.engine.state().looping);
    EXPECT_NEAR (rig.engine.state().glides.gate(), 0.5f, 1.0e-4f);

    rig.settings.capture = true;
    rig.run (fiveMs, silence());
    EXPECT_TRUE (rig.engine.state().looping);
    EXPECT_EQ (rig.engine.state().glides.gate(), 1.0f) << "the gate opens again";
    EXPECT_EQ (rig.engine.state().loopStart, start);
    EXPECT_EQ (rig.engine.state().onsetOffset, onset);
    EXPECT_EQ (rig.engine.state().playPosition, position + fiveMs / 2 + fiveMs) << "no new capture";
}

TEST_F (Release, CapturingAfterTheFadeOutTakesANewRegion)
{
    rig.settings.capture = false;
    while (rig.engine.state().looping)
        rig.run (1, silence());
    ASSERT_EQ (rig.engine.state().recordedCount, 1) << "history restarts with the release frame";

    // 100 ms of new history with a click 50 ms in; the old loop's audio is
    // still in the ring before it but must play as silence.
    rig.elapsed = 1;
    rig.run (4800 - 1, click (2400 + 100, 0.8f));
    rig.capture();

    const auto& e = rig.engine;
    ASSERT_TRUE (e.state().looping);
    const int silent = beat - 4800; // 400 ms
    for (int i = 0; i < silent; ++i)
    {
        const auto slot = static_cast<std::size_t> ((e.state().loopStart + i) % e.state().capacity);
        ASSERT_EQ (e.state().ringSilence.read (e.state().ringLeft, slot), 0.0f) << i;
    }
    const auto clickSlot = static_cast<std::size_t> ((e.state().loopStart + silent + 2500) % e.state().capacity);
    EXPECT_EQ (e.state().ringSilence.read (e.state().ringLeft, clickSlot), 0.8f);
    EXPECT_EQ (e.state().onsetOffset, silent + 2400);
}
} // namespace

namespace
{
std::size_t slotsThatDiffer (const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1u : 0u;
    return count;
}

// The longest loop there is (8 beats at 30 BPM, as long as the ring),
// captured one block after a reset: nearly the whole ring must play as
// silence, yet no block may zero more than a bounded stretch of it.
TEST (Capture, RightAfterAResetZeroesTheOldAudioABoundedStretchPerBlock)
{
    constexpr int block = 64;
    constexpr auto perBlock = static_cast<std::size_t> (tarv::DeferredSilence::slotsPerFrame * block);

    EngineRig rig;
    fillRingThenReset (rig);
    rig.settings.bpm = 30.0;
    rig.settings.initialBeats = 8.0;
    rig.run (block, sine (300.0, 0.5), {}, block);

    rig.settings.capture = true;
    const auto& e = rig.engine.state();
    int blocks = 0;
    do
    {
        const auto left = e.ringLeft;
        const auto right = e.ringRight;
        rig.run (block, sine (300.0, 0.5), {}, block);
        ASSERT_TRUE (e.looping);
        ASSERT_LE (slotsThatDiffer (left, e.ringLeft), perBlock) << "block " << blocks;
        ASSERT_LE (slotsThatDiffer (right, e.ringRight), perBlock) << "block " << blocks;
        ++blocks;
    } while (e.ringSilence.pending() > 0 && blocks < 1000);

    ASSERT_EQ (e.ringSilence.pending(), 0u);
    EXPECT_GT (blocks, 100) << "the run took many blocks to zero";
    const int silent = e.initialLength - block;
    for (int i = 0; i < silent; ++i)
    {
        const auto slot = static_cast<std::size_t> ((e.loopStart + i) % e.capacity);
        ASSERT_EQ (e.ringLeft[slot], 0.0f) << i;
        ASSERT_EQ (e.ringRight[slot], 0.0f) << i;
    }
}
} // namespace
