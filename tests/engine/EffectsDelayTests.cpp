/*
 * Feeds short signals, mainly a lone left-hand sample, through the effects chain with the other
 * effects at their defaults, and checks when, where and how loud the repeats come out. Expected
 * times come from the tempo, an eighth note being 30 * rate / BPM frames, and expected levels from
 * a tanh on each pass, 0.38 feedback and a half-level mix. Tests that need the delay level at its
 * target from frame 0 settle the chain before the first step; one leaves it gliding on purpose.
 * The later tests step the chain by hand because they change the tempo, level or read point
 * mid-run or feed a continuous signal.
 */
#include "EffectsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using effects_test::Chain;
using effects_test::firstNonZero;
using effects_test::impulseResponse;

// Large enough for the tanh to show: the first repeat is 0.5 * tanh(0.8), about 0.332, where a
// linear path would give 0.4.
constexpr float impulse = 0.8f;

/** Renders a single left-hand sample of `impulse` through the delay at full
    wet level with everything else off. */
std::vector<std::array<float, 2>> echoesOf (tarv::Settings settings, int frames, double sampleRate = effects_test::rate)
{
    // Overrides whatever level the caller passed, so callers choose only the other settings.
    settings.delay = 1.0f;
    Chain chain (settings, sampleRate);
    chain.settle();
    return impulseResponse (chain, frames, impulse);
}

TEST (EffectsDelay, SingleSamplePingPongsLeftRightLeft)
{
    // Frames 0 to 36000, so the third repeat falls on the very last one.
    const auto out = echoesOf ({}, 36001); // 120 BPM: an eighth note is 12000 frames at 48 kHz

    const double once = std::tanh (static_cast<double> (impulse));
    const double twice = std::tanh (0.38 * once);
    const double thrice = std::tanh (0.38 * twice);

    EXPECT_EQ (out[0][0], impulse) << "the dry sample passes at once";
    // The search starts at 1 to skip the dry sample on the left; the right has none, so its search
    // can start at 0.
    EXPECT_EQ (firstNonZero (out, 0, 1), 12000);
    EXPECT_EQ (firstNonZero (out, 1, 0), 24000);
    EXPECT_NEAR (out[12000][0], 0.5 * once, 1.0e-7);
    EXPECT_NEAR (out[24000][1], 0.5 * twice, 1.0e-7);
    EXPECT_EQ (out[24000][0], 0.0f) << "the left repeat goes right, not back left";
    EXPECT_EQ (firstNonZero (out, 0, 12001), 36000);
    EXPECT_NEAR (out[36000][0], 0.5 * thrice, 1.0e-7);
}

struct TempoCase
{
    const char* name;
    double bpm;
    double sampleRate;
    int echoFrames; // 30 * fs / clamped tempo
};

class EffectsEchoTime : public testing::TestWithParam<TempoCase>
{
};

TEST_P (EffectsEchoTime, IsAnEighthNoteOfTheClampedTempo)
{
    const auto c = GetParam();
    tarv::Settings settings;
    settings.bpm = c.bpm;
    // The ten extra frames keep the expected echo inside the buffer, with some room for a late one
    // to be found and reported.
    const auto out = echoesOf (settings, c.echoFrames + 10, c.sampleRate);
    EXPECT_EQ (firstNonZero (out, 0, 1), c.echoFrames);
    EXPECT_FLOAT_EQ (out[static_cast<std::size_t> (c.echoFrames)][0], 0.5f * std::tanh (impulse));
}

INSTANTIATE_TEST_SUITE_P (
    Tempi, EffectsEchoTime,
    testing::Values (TempoCase { "At90", 90.0, 48000.0, 16000 }, TempoCase { "At30", 30.0, 48000.0, 48000 },
                     TempoCase { "At300", 300.0, 48000.0, 4800 }, TempoCase { "SlowClampsTo30", 10.0, 48000.0, 48000 },
                     TempoCase { "FastClampsTo300", 1000.0, 48000.0, 4800 },
                     TempoCase { "NanFallsBackTo120", std::numeric_limits<double>::quiet_NaN(), 48000.0, 12000 },
                     TempoCase { "InfinityFallsBackTo120", std::numeric_limits<double>::infinity(), 48000.0, 12000 },
                     TempoCase { "At120And44k", 120.0, 44100.0, 11025 }, TempoCase { "At30And8k", 30.0, 8000.0, 8000 }),
    [] (const testing::TestParamInfo<TempoCase>& info) { return std::string (info.param.name); });

TEST (EffectsDelay, FractionalEchoTimeSplitsTheRepeatOverTwoFrames)
{
    tarv::Settings settings;
    settings.bpm = 140.0; // 30 * 48000 / 140 = 10285.714 frames
    const auto out = echoesOf (settings, 10300);
    const double echo = 0.5 * std::tanh (static_cast<double> (impulse));
    // About 0.714, so the repeat of 0.332 splits into roughly 0.095 at frame 10285 and 0.237 at
    // 10286.
    const double fraction = 1440000.0 / 140.0 - 10285.0;

    EXPECT_EQ (firstNonZero (out, 0, 1), 10285);
    EXPECT_NEAR (out[10285][0], (1.0 - fraction) * echo, 1.0e-6);
    EXPECT_NEAR (out[10286][0], fraction * echo, 1.0e-6);
    EXPECT_EQ (out[10287][0], 0.0f);
}

TEST (EffectsDelay, EchoTimeFollowsTheBlockTempoWithoutGliding)
{
    tarv::Settings settings;
    settings.delay = 1.0f;
    Chain chain (settings);
    chain.settle();

    std::vector<float> left;
    for (int n = 0; n < 20000; ++n)
    {
        if (n == 6000) // the tempo changes before the first repeat is due
        {
            settings.bpm = 90.0;
            chain.apply (settings);
        }
        left.push_back (chain.step (n == 0 ? impulse : 0.0f, 0.0f)[0]);
    }

    // The sample went in at 120 BPM, yet nothing may appear at frame 12000: the delay in force at
    // the read decides, not the one at the write.
    for (std::size_t n = 1; n < 16000; ++n)
        ASSERT_EQ (left[n], 0.0f) << "frame " << n;
    EXPECT_FLOAT_EQ (left[16000], 0.5f * std::tanh (impulse)); // an eighth at 90 BPM
}

TEST (EffectsDelay, LinesFillAtZeroLevelAndRaisingItRevealsEarlierSound)
{
    Chain chain; // "delay" at 0
    std::vector<float> left;
    for (int n = 0; n < 12001; ++n)
    {
        if (n == 6000)
        {
            tarv::Settings raised;
            raised.delay = 1.0f;
            chain.apply (raised); // glides up over about 10 ms
        }
        left.push_back (chain.step (n == 0 ? impulse : 0.0f, 0.0f)[0]);
    }

    EXPECT_EQ (left[0], impulse);
    for (std::size_t n = 1; n < 12000; ++n)
        ASSERT_EQ (left[n], 0.0f) << "frame " << n;
    // Looser than the settled tests, since the level has glided for only 6000 frames and may rest
    // slightly below 1.
    EXPECT_NEAR (left[12000], 0.5 * std::tanh (static_cast<double> (impulse)), 1.0e-4);
}

TEST (EffectsDelay, ReadJustBeforeTheWrapLandsOnTheFirstSample)
{
    // An echo time one ulp above a whole number of samples puts the read point
    // a hair below 0; adding the line length then rounds to the length itself.
    // That read must wrap to index 0, not run past the end of the line.
    Chain chain;
    chain.settings.delay = 1.0f;
    chain.apply (chain.settings);
    chain.settle();
    const double delay = std::nextafter (12000.0, 20000.0);
    const auto length = static_cast<double> (chain.effects.stages().delay.lines()[0].size());
    // Confirms that the sum really rounds up to the length; otherwise the test would pass without
    // reaching the wrap.
    ASSERT_EQ ((12000.0 - delay) + length, length);

    std::vector<float> left;
    for (int n = 0; n <= 12001; ++n)
    {
        tarv::test::EffectsProbe::setEchoDelay (chain.effects, delay);
        left.push_back (chain.step (n == 0 ? impulse : 0.0f, 0.0f)[0]);
    }
    EXPECT_EQ (left[11999], 0.0f);
    EXPECT_FLOAT_EQ (left[12000], 0.5f * std::tanh (impulse));
    // The delay is a hair over 12000, so a trace of the sample may spill into this frame; hence a
    // tolerance, not exact zero.
    EXPECT_NEAR (left[12001], 0.0f, 1.0e-9f);
}

TEST (EffectsDelay, FeedbackStaysBoundedUnderFullScaleInput)
{
    tarv::Settings settings;
    settings.delay = 1.0f;
    Chain chain (settings);
    chain.settle();
    float peak = 0.0f;
    for (int n = 0; n < 96000; ++n)
    {
        // A period is 100 frames, and the 12000-frame echo spans 120 of them, so the first repeat
        // adds to the dry signal instead of cancelling it.
        const float x = (n / 50) % 2 == 0 ? 1.0f : -1.0f; // full-scale square
        const auto out = chain.step (x, -x);
        peak = std::max ({ peak, std::fabs (out[0]), std::fabs (out[1]) });
    }
    EXPECT_LE (peak, 1.5f) << "the tanh in the loop bounds each echo below 1, added at half level";
}
} // namespace
