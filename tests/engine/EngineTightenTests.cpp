/*
 * Checks how the loop gets shorter, by hand and automatically. In both modes the length is 24000 *
 * (1/16)^t, where t is the tighten setting or the progress of the sweep. Manual changes take
 * effect at once and hide the jump with a 240-sample crossfade, while the sweep changes the length
 * only where a cycle ends. The tests mostly step one sample at a time and read the engine's state
 * between steps, which lets them compare the loop voice with the ring sample by sample.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tarv::test;

constexpr int minimum = 1500;             // 1/16 beat at 120 BPM and 48 kHz
constexpr double sweepSamples = 192000.0; // 8 beats at 120 BPM and 48 kHz (4 s)

/** A region whose value rises steadily from -0.9 to 0.9, so that every
    position in it has its own value; its first frame is among the loudest,
    so cycles start at the region's beginning. */
Signal rampRegion()
{
    // Neighbouring samples differ by 1.8 / 24000 = 0.000075, enough for an exact comparison to
    // notice a position that is off by one.
    return [] (long n) { return -0.9f + 1.8f * static_cast<float> (n % beat) / static_cast<float> (beat); };
}

// Reads the ring as a cycle would. The inner modulo keeps the offset inside the captured region,
// the outer one wraps that region around the end of the ring. The 1 ms edge fades are not applied,
// so it matches the voice only away from the ends of a cycle.
float regionValue (const tarv::Engine& e, int offset)
{
    return e.state().ringLeft[static_cast<std::size_t> (
        (e.state().loopStart + (e.state().onsetOffset + offset) % e.state().initialLength) % e.state().capacity)];
}

// Starts each test 5000 samples into a full-length cycle, which is clear of the edge fades and far
// from the cycle's end.
class ManualTighten : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.run (beat, rampRegion());
        rig.capture();
        rig.run (5000, silence());
        ASSERT_EQ (rig.engine.state().loopLength, beat);
        ASSERT_EQ (rig.engine.state().onsetOffset, 0);
    }

    EngineRig rig;
};

TEST_F (ManualTighten, ShortensAtOnceWithAFiveMillisecondCrossfade)
{
    const int oldPosition = rig.engine.state().playPosition;
    rig.settings.tighten = 1.0f;
    rig.run (1, silence());

    const auto& e = rig.engine;
    EXPECT_EQ (e.state().loopLength, minimum);
    EXPECT_EQ (e.state().fadeTotal, fiveMs);
    EXPECT_EQ (e.state().fadeRemaining, fiveMs - 1);
    EXPECT_EQ (e.state().fadeOldLength, beat);
    // 5000 % 1500 = 500, plus the one frame just played gives 501.
    EXPECT_EQ (e.state().playPosition, oldPosition % minimum + 1) << "the position folds into the new length";
    // First crossfade frame: the old cycle alone, so the change starts seamlessly.
    EXPECT_EQ (e.state().heldVoice[0], regionValue (e, oldPosition));

    // Over the crossfade the voice moves linearly from the old cycle to the new one.
    for (int j = 1; j < fiveMs; ++j)
    {
        const float oldValue = regionValue (e, oldPosition + j);
        // Read before the frame is run, because running it moves the play position on.
        const float newValue = regionValue (e, e.state().playPosition);
        rig.run (1, silence());
        // Solves the linear mix for the new cycle's share. The two positions stay 4500 samples
        // apart, so the divisor is about -0.3375 throughout and cannot reach zero.
        const float weight = (e.state().heldVoice[0] - oldValue) / (newValue - oldValue);
        ASSERT_NEAR (weight, static_cast<float> (j) / fiveMs, 1.0e-3f) << "crossfade frame " << j;
    }
    EXPECT_EQ (e.state().fadeRemaining, 0);

    const float newValue = regionValue (e, e.state().playPosition);
    rig.run (1, silence());
    EXPECT_EQ (e.state().heldVoice[0], newValue) << "after the crossfade only the new cycle plays";
}

TEST_F (ManualTighten, MovesDuringACrossfadeWaitForItsEnd)
{
    rig.settings.tighten = 1.0f;
    rig.run (100, silence());
    ASSERT_EQ (rig.engine.state().fadeRemaining, fiveMs - 100);

    rig.settings.tighten = 0.5f; // 6000 samples
    int frames = 0;
    // The frame limit ends the loop if the length never changes, so that the test fails instead of
    // hanging.
    while (rig.engine.state().loopLength == minimum && frames < 1000)
    {
        rig.run (1, silence());
        ++frames;
    }

    // 240 - 100 = 140 frames finish the running crossfade, and the 141st brings the new length.
    EXPECT_EQ (frames, fiveMs - 100 + 1) << "the new length comes with the first frame after the crossfade";
    EXPECT_EQ (rig.engine.state().loopLength, beat / 4);
    EXPECT_EQ (rig.engine.state().fadeOldLength, minimum);
    EXPECT_EQ (rig.engine.state().fadeRemaining, fiveMs - 1) << "and with a crossfade of its own";
}

TEST_F (ManualTighten, SwitchingToAutomaticContinuesFromTheCurrentLength)
{
    rig.settings.tighten = 0.5f;
    rig.run (2 * fiveMs, silence());
    ASSERT_EQ (rig.engine.state().loopLength, beat / 4); // 6000: halfway in the geometric sense

    rig.settings.manualMode = false;
    rig.emptyBlock();
    // The clock is worked back from the current length: 6000 / 24000 = (1/16)^0.5, so it starts at
    // 0.5 * 192000 = 96000 samples.
    EXPECT_NEAR (rig.engine.state().sweepClock, 0.5 * sweepSamples, 1.0e-6) << "progress 0.5 of the sweep";
    EXPECT_FALSE (rig.engine.state().manualActive);

    // The length holds until the cycle ends, then keeps shrinking from 6000
    // instead of jumping back toward 24000, and reaches the minimum after the
    // remaining half of the sweep.
    long played = 0;
    int lastLength = rig.engine.state().loopLength;
    while (rig.engine.state().loopLength > minimum && played < 200000)
    {
        rig.run (1, silence());
        ++played;
        ASSERT_LE (rig.engine.state().loopLength, lastLength);
        lastLength = rig.engine.state().loopLength;
    }
    EXPECT_GE (played, static_cast<long> (0.5 * sweepSamples));
    // The minimum can only arrive at a cycle end, and no cycle here is longer than 6000 samples,
    // so that is the most it can be late.
    EXPECT_LT (played, static_cast<long> (0.5 * sweepSamples) + beat / 4);
}

TEST_F (ManualTighten, SwitchingToManualCrossfadesToTheTarget)
{
    rig.settings.manualMode = false;
    // From position 5000 these 100 frames do not reach the cycle's end, so the sweep has not yet
    // changed the length from 24000.
    rig.run (100, silence());
    rig.settings.manualMode = true;
    rig.settings.tighten = 0.25f; // 12000
    rig.run (1, silence());

    EXPECT_EQ (rig.engine.state().loopLength, beat / 2);
    EXPECT_EQ (rig.engine.state().fadeRemaining, fiveMs - 1);
}

TEST (AutomaticSweep, ReachesTheMinimumAfterEightBeatsChangingOnlyAtCycleEnds)
{
    EngineRig rig;
    rig.settings.manualMode = false;
    rig.settings.sweepBeats = 8.0;
    rig.run (beat, sine (440.0, 0.5));
    rig.capture();
    EXPECT_EQ (rig.engine.state().sweepSamples, sweepSamples);

    int length = rig.engine.state().loopLength;
    long played = 0;
    long reachedAt = -1;
    long lastWrap = 0;
    while (played < 220000)
    {
        const auto before = rig.engine.state().playPosition;
        rig.run (1, silence());
        ++played;
        const bool wrapped = rig.engine.state().playPosition == 0;
        ASSERT_TRUE (wrapped || rig.engine.state().playPosition == before + 1);

        if (rig.engine.state().loopLength != length)
        {
            ASSERT_TRUE (wrapped) << "the length changed in the middle of a cycle at " << played;
            ASSERT_LT (rig.engine.state().loopLength, length);
            // Geometric: 24000 * (1/16)^(played / 192000), truncated.
            const double expected = beat * std::pow (1.0 / 16.0, std::min (played / sweepSamples, 1.0));
            ASSERT_NEAR (rig.engine.state().loopLength, expected, 1.0) << played;
            length = rig.engine.state().loopLength;
            if (length == minimum && reachedAt < 0)
                reachedAt = played;
        }
        // Must come after the length check. The wrap that brings the minimum has then already set
        // reachedAt, so lastWrap keeps the cycle end before it.
        if (wrapped && reachedAt < 0)
            lastWrap = played;
    }

    ASSERT_GT (reachedAt, 0);
    EXPECT_GE (reachedAt, static_cast<long> (sweepSamples)) << "not before 4 s of playing";
    EXPECT_LT (lastWrap, static_cast<long> (sweepSamples)) << "at the first cycle end after 4 s";
    EXPECT_EQ (rig.engine.state().loopLength, minimum) << "and stays there";
}

TEST (AutomaticSweep, LengthOfTheSweepFollowsTheSetting)
{
    struct Case
    {
        double beats, samples;
    };
    // Limited to 0.25..64 beats of 24000 samples each.
    for (const auto c :
         { Case { 8.0, 192000.0 }, Case { 0.1, 6000.0 }, Case { 100.0, 1536000.0 }, Case { std::nan (""), 192000.0 } })
    {
        // Nothing is recorded, since the capture alone sets the sweep length. 0.1 beats is raised
        // to 0.25 (6000 samples), 100 is lowered to 64 (1536000), and NaN gives the same 192000 as
        // 8 beats.
        EngineRig rig;
        rig.settings.sweepBeats = c.beats;
        rig.capture();
        EXPECT_EQ (rig.engine.state().sweepSamples, c.samples) << c.beats;
    }
}
} // namespace
