#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tarv::test;

struct AbsurdRate
{
    double requested;
    double used;  // the engine's rate
    int capacity; // 16 s of the used rate plus one sample
};

TEST (ProcessorPrepare, AbsurdRatesGiveAWorkingEngine)
{
    // Rates no host should send. Infinities and out-of-range numbers are
    // clamped; NaN is not ordered against any limit and falls back to 48 kHz.
    const AbsurdRate cases[] {
        { 0.0, 8000.0, 128001 },
        { -48000.0, 8000.0, 128001 },
        { -std::numeric_limits<double>::infinity(), 8000.0, 128001 },
        { std::numeric_limits<double>::infinity(), 384000.0, 6144001 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, 768001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        ProcessorRig rig (c.requested);
        EXPECT_EQ (rig.engine().state().sampleRate, c.used);
        EXPECT_EQ (rig.engine().state().capacity, c.capacity);
        EXPECT_TRUE (rig.isResetPending());

        // A capture, a loop and a release produce finite audio.
        rig.run (4800, 0.5f); // 100 ms at 48 kHz
        rig.pressCapture();
        EXPECT_TRUE (rig.engine().state().looping);
        const auto& looped = rig.run (4800, 0.5f);
        for (int i = 0; i < looped.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (looped.getSample (0, i))) << i;
    }
}
} // namespace
