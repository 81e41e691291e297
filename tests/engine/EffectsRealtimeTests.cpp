#include "EffectsFixture.h"
#include "support/RealtimeTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace
{
using effects_test::Chain;
using effects_test::everythingAtTheTop;

constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float infF = std::numeric_limits<float>::infinity();
constexpr float maxF = std::numeric_limits<float>::max();
constexpr double nanD = std::numeric_limits<double>::quiet_NaN();
constexpr double infD = std::numeric_limits<double>::infinity();

using EffectsRealtimeHooks = tarv::test::RealtimeTest;

TEST_F (EffectsRealtimeHooks, BeginBlockAndProcessNeverAllocate)
{
    Chain chain (everythingAtTheTop());
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    tarv::test::RealtimeGuard guard;
    for (int block = 0; block < 200; ++block)
    {
        auto settings = everythingAtTheTop();
        settings.filterMode = block % 3;
        settings.bpm = 60.0 + block;
        settings.cutoffHz = 200.0f + 90.0f * static_cast<float> (block);
        chain.effects.beginBlock (settings);
        for (int n = 0; n < 256; ++n)
        {
            std::array<float, 2> frame { noise (random), noise (random) };
            chain.effects.process (frame);
        }
    }
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.deallocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_EQ (guard.unlocks(), 0u);
}

//==============================================================================
// Any control value, however broken, and any full-scale input give finite
// output; every block draws each control from a pool of hostile values.
class EffectsHostileControls : public testing::TestWithParam<double>
{
};

TEST_P (EffectsHostileControls, OutputStaysFinite)
{
    const float floats[] { nanF, infF, -infF, maxF, -maxF, 1.0e30f, -1.0e30f, 1.0e-40f, 0.0f, 0.5f, 1.0f, 20000.0f };
    const double tempi[] { nanD, infD, -infD, 0.0, -1.0, 1.0e300, 1.0e-300, 30.0, 300.0, 120.0 };
    const int modes[] { std::numeric_limits<int>::min(), -1, 0, 1, 2, 3, std::numeric_limits<int>::max() };

    std::minstd_rand random (17);
    auto pick = [&random] (const auto& pool) { return pool[random() % std::size (pool)]; };
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    Chain chain (everythingAtTheTop(), GetParam());
    const int frames = static_cast<int> (GetParam() / 2.0); // half a second
    for (int n = 0; n < frames; ++n)
    {
        if (n % 64 == 0)
        {
            tarv::Settings s;
            s.cutoffHz = pick (floats);
            s.drive = pick (floats);
            s.chorus = pick (floats);
            s.phaser = pick (floats);
            s.delay = pick (floats);
            s.roomMix = pick (floats);
            s.resonance = pick (floats);
            s.roomTime = pick (floats);
            s.roomTone = pick (floats);
            s.bpm = pick (tempi);
            s.filterMode = pick (modes);
            chain.apply (s);
        }
        const float x = (n / 37) % 5 == 0 ? ((n / 37) % 2 == 0 ? 1.0f : -1.0f) : noise (random);
        const auto out = chain.step (x, -x);
        ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1])) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectsHostileControls, testing::Values (8000.0, 48000.0, 384000.0));

TEST (EffectsRealtime, FullScaleInputAtTheExtremesStaysFiniteAndBounded)
{
    for (double sampleRate : { 8000.0, 48000.0, 384000.0 })
    {
        Chain chain (everythingAtTheTop(), sampleRate);
        chain.settle();
        float peak = 0.0f;
        const int frames = static_cast<int> (sampleRate); // one second
        for (int n = 0; n < frames; ++n)
        {
            const float x = (n / 3) % 2 == 0 ? 1.0f : -1.0f; // full-scale square near the resonance
            const auto out = chain.step (x, x);
            ASSERT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1])) << sampleRate << " Hz, frame " << n;
            peak = std::max ({ peak, std::fabs (out[0]), std::fabs (out[1]) });
        }
        EXPECT_LT (peak, 100.0f) << sampleRate << " Hz";
    }
}
} // namespace
