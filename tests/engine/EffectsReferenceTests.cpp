#include "EffectsFixture.h"
#include "ReferenceEffects.h"
#include "SameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// tarv::Effects against the straightforward chain (ReferenceEffects.h), with
// every coefficient recomputed inline and every stage written out in the
// order of the signal flow: any reordering, change of precision or reuse of
// a coefficient that alters a single bit shows, in the output of every frame
// and in the states left at the end.
namespace
{
using effects_test::sameBits;

class EffectsAgainstModel : public testing::TestWithParam<double>
{
};

TEST_P (EffectsAgainstModel, MatchesBitForBitOverAVariedRun)
{
    const double sampleRate = GetParam();
    tarv::Effects effects;
    effects.prepare (sampleRate);
    tarv::reference::Effects model;
    model.prepare (sampleRate);

    std::minstd_rand random (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    const int frames = static_cast<int> (sampleRate * 3.0);
    int blockLeft = 0;
    for (int n = 0; n < frames; ++n)
    {
        if (blockLeft-- == 0)
        {
            // Blocks of 1..512 frames; each control either jumps or holds,
            // so glides, settled values and exact ends of range all occur.
            blockLeft = static_cast<int> (random() % 512);
            tarv::Settings s;
            auto vary = [&] (float& field, float scale)
            {
                if (random() % 3 != 0)
                    field = unit (random) * scale;
            };
            s.cutoffHz = 20000.0f;
            vary (s.cutoffHz, 21000.0f);
            vary (s.drive, 1.2f);
            vary (s.chorus, 1.0f);
            vary (s.phaser, 1.0f);
            vary (s.delay, 1.0f);
            vary (s.roomMix, 1.0f);
            vary (s.resonance, 1.0f);
            vary (s.roomTone, 1.0f);
            vary (s.roomTime, 7.0f);
            s.bpm = 20.0 + 300.0 * unit (random); // fractional echo times, both clamps
            s.filterMode = static_cast<int> (random() % 5) - 1;
            effects.beginBlock (s);
            model.beginBlock (s);
        }

        const bool loud = (n / 4800) % 4 == 0;
        std::array<float, 2> frame { loud ? noise (random) : 0.0f, loud ? noise (random) * 0.5f : 0.0f };
        auto expected = frame;
        effects.process (frame);
        model.process (expected);
        ASSERT_TRUE (sameBits (frame[0], expected[0])) << "frame " << n << ": " << frame[0] << " vs " << expected[0];
        ASSERT_TRUE (sameBits (frame[1], expected[1])) << "frame " << n << ": " << frame[1] << " vs " << expected[1];
    }
    EXPECT_EQ (tarv::test::SameState::firstDifference (effects, model), "");
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectsAgainstModel, testing::Values (8000.0, 44100.0, 48000.0, 96000.0));
} // namespace
