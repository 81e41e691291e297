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
using effects_test::roomOnly;

//==============================================================================
struct ArrivalCase
{
    double sampleRate;
    int left;  // length of room line 0
    int right; // line 0 and then, through the mixing matrix, line 1
};

class EffectsRoomArrival : public testing::TestWithParam<ArrivalCase>
{
};

TEST_P (EffectsRoomArrival, LeftImpulseReachesLeftThenRightThroughTheMatrix)
{
    const auto c = GetParam();
    Chain chain (roomOnly(), c.sampleRate);
    chain.settle();
    const auto out = impulseResponse (chain, c.right + 10);

    EXPECT_EQ (out[0][0], 1.0f) << "the dry sample";
    EXPECT_EQ (firstNonZero (out, 0, 1), c.left);
    EXPECT_EQ (firstNonZero (out, 1, 0), c.right);
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectsRoomArrival,
                          testing::Values (ArrivalCase { 48000.0, 1493, 1493 + 1791 },
                                           ArrivalCase { 44100.0, 1372, 1372 + 1645 }));

TEST (EffectsRoom, DiffusersPassAnImpulseStraightIntoTheLinesAt0_4225)
{
    // Two Schroeder allpasses with gain 0.65 pass (-0.65) * (-0.65) at once;
    // the injection scales by 0.18 and feeds each side's lines with signs.
    const float a = 0.5f;
    const float expected = 0.18f * 0.4225f * a;

    Chain left (roomOnly());
    left.step (a, 0.0f);
    Chain right (roomOnly());
    right.step (0.0f, a);

    const float leftSigns[] { 1, 0, -1, 0, 1, 0, -1, 0 };
    const float rightSigns[] { 0, 1, 0, -1, 0, 1, 0, -1 };
    for (std::size_t j = 0; j < 8; ++j)
    {
        EXPECT_NEAR (left.effects.stages().room.lines()[j][0], leftSigns[j] * expected, 1.0e-8f) << "line " << j;
        EXPECT_NEAR (right.effects.stages().room.lines()[j][0], rightSigns[j] * expected, 1.0e-8f) << "line " << j;
    }
}

//==============================================================================
// A unit value planted at the read point of one line shows, after one silent
// frame, the output taps (wet level 0.35 times the damped value, with the
// tap's sign) and the feedback written into every line: the Hadamard row
// (-1)^popcount(j & k), scaled by 1/sqrt(8) and the line's gain.
TEST (EffectsRoom, TapsAndMixingMatrixCarryTheirSigns)
{
    const int leftTap[] { 1, 0, 1, 0, -1, 0, 1, 0 };
    const int rightTap[] { 0, 1, 0, -1, 0, 1, 0, 1 };
    const double damping = 1.0 - std::exp (-2.0 * 3.141592653589793 * 1000.0 * std::sqrt (12.0) / 48000.0); // tone 0.5

    for (std::size_t j = 0; j < 8; ++j)
    {
        Chain chain (roomOnly());
        chain.settle();
        tarv::test::EffectsProbe::writeRoomSample (chain.effects, j, 0, 1.0f);
        const auto out = chain.step (0.0f, 0.0f);

        EXPECT_NEAR (out[0], 0.35 * damping * leftTap[j], 1.0e-6) << "line " << j;
        EXPECT_NEAR (out[1], 0.35 * damping * rightTap[j], 1.0e-6) << "line " << j;
        for (std::size_t k = 0; k < 8; ++k)
        {
            const int sign = __builtin_popcount (static_cast<unsigned> (j & k)) % 2 == 0 ? 1 : -1;
            const double gain = chain.effects.stages().room.gainTargets()[k];
            EXPECT_NEAR (chain.effects.stages().room.lines()[k][0], sign * damping * gain / std::sqrt (8.0), 1.0e-6)
                << "from line " << j << " into line " << k;
        }
    }
}

//==============================================================================
struct TimeCase
{
    const char* name;
    float roomTime;
    double effectiveTime;
};

class EffectsRoomTime : public testing::TestWithParam<TimeCase>
{
};

TEST_P (EffectsRoomTime, EveryLineLoses60dBInTheRoomTime)
{
    const auto c = GetParam();
    tarv::Settings settings;
    settings.roomTime = c.roomTime;
    Chain chain (settings);

    for (std::size_t j = 0; j < 8; ++j)
    {
        const double gain = chain.effects.stages().room.gainTargets()[j];
        const double trips =
            c.effectiveTime * 48000.0 / static_cast<double> (chain.effects.stages().room.lines()[j].size());
        EXPECT_NEAR (20.0 * trips * std::log10 (gain), -60.0, 0.001) << "line " << j;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Times, EffectsRoomTime,
    testing::Values (TimeCase { "Shortest", 0.3f, 0.3 }, TimeCase { "Default", 1.8f, 1.8 },
                     TimeCase { "Longest", 6.0f, 6.0 }, TimeCase { "BelowRangeClamps", 0.01f, 0.3 },
                     TimeCase { "AboveRangeClamps", 100.0f, 6.0 },
                     TimeCase { "NanFallsBackTo1_8", std::numeric_limits<float>::quiet_NaN(), 1.8 },
                     TimeCase { "InfinityFallsBackTo1_8", std::numeric_limits<float>::infinity(), 1.8 }),
    [] (const testing::TestParamInfo<TimeCase>& info) { return std::string (info.param.name); });

TEST (EffectsRoom, LineZeroGainsAtTheEndsOfTheTimeRange)
{
    tarv::Settings settings;
    settings.roomTime = 6.0f;
    Chain chain (settings);
    EXPECT_NEAR (chain.effects.stages().room.gainTargets()[0], 0.9648f, 0.0001f); // 0.001^(1493 / (6 * 48000))

    settings.roomTime = 0.3f;
    chain.apply (settings);
    EXPECT_NEAR (chain.effects.stages().room.gainTargets()[0], 0.4886f, 0.0001f); // 0.001^(1493 / (0.3 * 48000))
}

TEST (EffectsRoom, GainsGlideFrom0_7AfterReset)
{
    tarv::Settings settings;
    settings.roomTime = 0.3f;
    Chain chain (settings);
    for (int n = 0; n < 480; ++n) // one 10 ms time constant
        chain.step (0.0f, 0.0f);

    for (std::size_t j = 0; j < 8; ++j)
    {
        const float target = chain.effects.stages().room.gainTargets()[j];
        EXPECT_NEAR (chain.effects.stages().room.gains()[j], target + (0.7f - target) * std::exp (-1.0f), 1.0e-4f)
            << "line " << j;
    }
}

//==============================================================================
// Right after its first arrival, line 0 alone feeds the left taps (line 2 is
// longer, and diffuser 0 sends its next sample only 226 frames later), so the
// left output decays by the damping pole q = exp(-2 pi fc / fs) per frame.
struct ToneCase
{
    float tone;
    double cornerHz; // 1000 * 12^tone
};

class EffectsRoomTone : public testing::TestWithParam<ToneCase>
{
};

TEST_P (EffectsRoomTone, DampingCornerRunsFrom1kTo12k)
{
    Chain chain (roomOnly (GetParam().tone));
    chain.settle();
    const auto out = impulseResponse (chain, 1500);

    const double pole = static_cast<double> (out[1495][0]) / out[1494][0]; // 1493: length of line 0
    EXPECT_NEAR (-std::log (pole) * 48000.0 / (2.0 * 3.141592653589793), GetParam().cornerHz,
                 GetParam().cornerHz * 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Tones, EffectsRoomTone,
                          testing::Values (ToneCase { 0.0f, 1000.0 }, ToneCase { 0.5f, 3464.1016 }, // 1000 * sqrt (12)
                                           ToneCase { 1.0f, 12000.0 },
                                           ToneCase { std::numeric_limits<float>::quiet_NaN(),
                                                      3464.1016 },       // falls back to 0.5
                                           ToneCase { 7.0f, 12000.0 })); // clamped to 1

//==============================================================================
TEST (EffectsRoom, TailRunsAtZeroLevelAndRaisingItRevealsIt)
{
    Chain reference (roomOnly());
    reference.settle();
    Chain hidden; // "room" at 0

    std::vector<float> heard, full;
    for (int n = 0; n < 10000; ++n)
    {
        if (n == 4000)
            hidden.apply (roomOnly()); // glides up over about 10 ms
        const float x = n == 0 ? 1.0f : 0.0f;
        heard.push_back (hidden.step (x, 0.0f)[0]);
        full.push_back (reference.step (x, 0.0f)[0]);
    }

    float peak = 0.0f;
    for (std::size_t n = 1; n < 4000; ++n)
    {
        ASSERT_EQ (heard[n], 0.0f) << "frame " << n;
        peak = std::max (peak, std::fabs (full[n]));
    }
    ASSERT_GT (peak, 0.001f);
    for (std::size_t n = 8000; n < 10000; ++n) // 4000 frames of glide: within e^-8 of full level
        ASSERT_NEAR (heard[n], full[n], 1.0e-3f * peak) << "frame " << n;
}

// A 0.1 s burst of full-scale noise, then silence: the energy in 0.1 s windows
// falls along a straight line of -60 dB per room time. With the darkest tone
// the late energy sits far below the damping corner, where the gains rule.
class EffectsRoomDecay : public testing::TestWithParam<float>
{
};

TEST_P (EffectsRoomDecay, TailFalls60dBPerRoomTime)
{
    tarv::Settings settings = roomOnly (0.0f);
    settings.roomTime = GetParam();
    Chain chain (settings);
    chain.settle();

    constexpr int window = 4800; // 0.1 s
    std::vector<double> energy (12, 0.0);
    for (int n = 0; n < window * 12; ++n)
    {
        const float x = n < window ? ((n * 7919) % 13 < 6 ? 1.0f : -1.0f) : 0.0f;
        const auto out = chain.step (x, -x);
        energy[static_cast<std::size_t> (n / window)] +=
            static_cast<double> (out[0]) * out[0] + static_cast<double> (out[1]) * out[1];
    }

    // Least-squares slope of the level over windows 3 .. 10 (0.3 s to 1.1 s).
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, count = 0.0;
    for (std::size_t w = 3; w <= 10; ++w)
    {
        const double t = 0.1 * static_cast<double> (w);
        const double level = 10.0 * std::log10 (energy[w]);
        sx += t;
        sy += level;
        sxx += t * t;
        sxy += t * level;
        count += 1.0;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    const double expected = -60.0 / GetParam();
    EXPECT_NEAR (slope, expected, 0.05 * std::fabs (expected)) << "dB per second";
}

INSTANTIATE_TEST_SUITE_P (Times, EffectsRoomDecay, testing::Values (0.5f, 1.8f, 6.0f));
} // namespace
