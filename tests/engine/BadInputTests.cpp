#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// Input that an upstream processor spoiled counts as zero: the output is
// the same, sample for sample, as for zeros in the spoiled samples' place,
// and finite, while recording, looping the spoiled region and releasing.
namespace
{
using namespace tarv::test;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
constexpr float floatMax = std::numeric_limits<float>::max();

/** A tone with NaN, +Inf and -Inf scattered through it. */
bool isNonFinite (long n) { return n % 97 == 5 || n % 101 == 7 || n % 89 == 3; }

float nonFinite (long n)
{
    if (n % 97 == 5)
        return fnan;
    if (n % 101 == 7)
        return inf;
    if (n % 89 == 3)
        return -inf;
    return sine (440.0, 0.6f) (n);
}

float nonFiniteZeroed (long n) { return isNonFinite (n) ? 0.0f : sine (440.0, 0.6f) (n); }

/** A tone with bursts of finite numbers near the top of the float range
    (one run of 64 samples in every 47, and 60 ms in the middle of the first
    beat). Such numbers would overflow inside the effects (the resonant
    filter, the phaser, the room) to infinity, and inf - inf would leave NaN
    in their state for good. */
bool isHuge (long n) { return (n / 64) % 47 == 3 || (n >= 9000 && n < 9000 + 60 * ms); }

float huge (long n)
{
    if (! isHuge (n))
        return sine (110.0, 0.8f) (n);
    const float values[] { floatMax, -floatMax, 3.0e38f, -1.0e37f, 1.0e31f };
    return values[n % 5];
}

float hugeZeroed (long n) { return isHuge (n) ? 0.0f : sine (110.0, 0.8f) (n); }

void halfWet (tarv::Settings& s)
{
    s.mix = 0.5f; // both the dry path and the loop are heard
}

void everyRecursionLoud (tarv::Settings& s)
{
    halfWet (s);
    s.outputGain = 2.0f;
    s.resonance = 1.0f;
    s.cutoffHz = 110.0f;
    s.phaser = 1.0f;
    s.delay = 1.0f;
    s.roomMix = 1.0f;
    s.roomTime = 6.0f;
    s.roomTone = 1.0f;
}

struct BadInputCase
{
    const char* name;
    Signal spoiled, zeroed;
    std::function<void (tarv::Settings&)> setUp;
    int loopBeats, afterBeats; // how long the loop of the spoiled region plays, and what follows its release
};

class BadInput : public testing::TestWithParam<BadInputCase>
{
};

TEST_P (BadInput, CountsAsZero)
{
    const auto& c = GetParam();
    EngineRig bad, good;
    for (auto* rig : { &bad, &good })
        c.setUp (rig->settings);

    const auto phase = [&] (int n)
    {
        const auto a = bad.run (n, c.spoiled);
        const auto b = good.run (n, c.zeroed);
        for (std::size_t i = 0; i < a.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a.left[i]) && std::isfinite (a.right[i])) << i;
            ASSERT_EQ (a.left[i], b.left[i]) << i;
            ASSERT_EQ (a.right[i], b.right[i]) << i;
        }
    };

    phase (beat); // recording
    for (int i = 0; i < beat; ++i)
        ASSERT_EQ (bad.engine.state().ringLeft[static_cast<std::size_t> (i)],
                   good.engine.state().ringLeft[static_cast<std::size_t> (i)])
            << i;

    bad.settings.capture = good.settings.capture = true;
    phase (c.loopBeats * beat); // looping the spoiled region
    bad.settings.capture = good.settings.capture = false;
    phase (c.afterBeats * beat); // releasing and recording again
}

INSTANTIATE_TEST_SUITE_P (Signals, BadInput,
                          testing::Values (BadInputCase { "NonFinite", nonFinite, nonFiniteZeroed, halfWet, 2, 1 },
                                           BadInputCase { "NearTheFloatLimit", huge, hugeZeroed, everyRecursionLoud, 4,
                                                          2 }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
