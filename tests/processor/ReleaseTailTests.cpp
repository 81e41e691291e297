#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tarv::test::ProcessorRig;

constexpr int gateFrames = 240; // the 5 ms gate at 48 kHz
constexpr int oneBeat = 24000;  // one beat at 120 BPM and 48 kHz

/** A loop of clicks playing through the room at 100 %, the host tempo off so
    the manual 120 BPM holds. */
class ReleaseWithRoom : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.set ("host", 0.0f);
        rig.set ("room", 1.0f);
        rig.set ("roomTime", 6.0f);
        rig.run (0); // takes the reset that preparation asked for

        // Half a second of clicks every 100 ms, then capture and play a beat.
        for (int block = 0; block < 50; ++block)
        {
            auto& buffer = rig.buffer;
            buffer.setSize (2, 480, false, false, true);
            buffer.clear();
            if (block % 10 == 0)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, 0, 0.8f);
            rig.processor.processBlock (buffer, rig.midi);
        }
        rig.pressCapture();
        ASSERT_TRUE (rig.engine().state().looping);
        for (int n = 0; n < oneBeat; n += 480)
            rig.run (480);
    }

    ProcessorRig rig;
};

TEST_F (ReleaseWithRoom, CutsTheTailWithTheLoopWithinFiveMilliseconds)
{
    const float roomLevel = std::abs (rig.engine().effects().stages().room.state()[0]);
    ASSERT_GT (roomLevel, 1.0e-4f) << "the room must be ringing when the loop is released";

    rig.set ("capture", 0.0f);
    const float dry = 0.25f;
    auto& buffer = rig.run (480, dry);

    for (int n = gateFrames; n < 480; ++n)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (buffer.getSample (c, n), dry) << "frame " << n << " after release, channel " << c;

    EXPECT_FALSE (rig.engine().state().looping);
    EXPECT_EQ (rig.processor.publishedLoopMs(), 0.0f);
    EXPECT_GT (std::abs (rig.engine().effects().stages().room.state()[0]), 0.0f) << "the tail keeps running unheard";
}

TEST_F (ReleaseWithRoom, CapturingAgainSoonRevealsTheRemainingTail)
{
    rig.set ("capture", 0.0f);
    rig.run (480); // released and back to recording, in silence
    ASSERT_FALSE (rig.engine().state().looping);

    // The new region holds only the silence recorded since the release, so
    // anything heard now is the room's tail coming back with the gate.
    rig.set ("capture", 1.0f);
    auto& buffer = rig.run (480);
    ASSERT_TRUE (rig.engine().state().looping);

    float peak = 0.0f;
    for (int n = 0; n < 480; ++n)
        peak = std::max (peak, std::abs (buffer.getSample (0, n)));
    EXPECT_GT (peak, 1.0e-4f);
}
} // namespace
