#include "EngineRig.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace tarv::test;

constexpr float floatMax = std::numeric_limits<float>::max();

/** A signal from an upstream processor that blew up: a tone with bursts of
    finite numbers near the top of the float range (one run of 64 samples in
    every 47, and 60 ms in the middle of the first beat). */
bool isHuge (long n)
{
    return (n / 64) % 47 == 3 || (n >= 9000 && n < 9000 + 60 * ms);
}

float blownUp (long n)
{
    if (! isHuge (n))
        return sine (110.0, 0.8f) (n);
    const float values[] { floatMax, -floatMax, 3.0e38f, -1.0e37f, 1.0e31f };
    return values[n % 5];
}

float zeroed (long n)
{
    return isHuge (n) ? 0.0f : sine (110.0, 0.8f) (n);
}

TEST (BadInput, SamplesNearTheFloatLimitCountAsZero)
{
    // Such numbers would overflow inside the effects (the resonant filter,
    // the phaser, the room) to infinity, and inf - inf would leave NaN in
    // their state for good. They count as 0, like non-finite ones: the
    // output is the same as for zeros in their place, and finite.
    EngineRig bad, good;
    for (auto* rig : { &bad, &good })
    {
        auto& s = rig->settings;
        s.mix = 0.5f; // both the dry path and the loop are heard
        s.outputGain = 2.0f;
        s.resonance = 1.0f;
        s.cutoffHz = 110.0f;
        s.phaser = 1.0f;
        s.delay = 1.0f;
        s.roomMix = 1.0f;
        s.roomTime = 6.0f;
        s.roomTone = 1.0f;
    }

    const auto phase = [&] (int n) {
        const auto a = bad.run (n, blownUp);
        const auto b = good.run (n, zeroed);
        for (std::size_t i = 0; i < a.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a.left[i]) && std::isfinite (a.right[i])) << i;
            ASSERT_EQ (a.left[i], b.left[i]) << i;
            ASSERT_EQ (a.right[i], b.right[i]) << i;
        }
    };

    phase (beat); // recording
    bad.settings.capture = good.settings.capture = true;
    phase (4 * beat); // looping the region with the burst in it
    bad.settings.capture = good.settings.capture = false;
    phase (2 * beat); // releasing and recording again
}
} // namespace
