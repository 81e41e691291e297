#include "EffectsFixture.h"
#include "ReferenceEffects.h"
#include "SameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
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

struct ModelCase
{
    double sampleRate;
    int run; // frames per process() call: 1, or runs that straddle the chain's chunks
};

std::ostream& operator<< (std::ostream& out, const ModelCase& c)
{
    return out << c.sampleRate << " Hz, runs of " << c.run;
}

class EffectsAgainstModel : public testing::TestWithParam<ModelCase>
{
};

TEST_P (EffectsAgainstModel, MatchesBitForBitOverAVariedRun)
{
    const auto [sampleRate, run] = GetParam();
    tarv::Effects effects;
    effects.prepare (sampleRate);
    tarv::reference::Effects model;
    model.prepare (sampleRate);

    std::minstd_rand random (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    const int frames = static_cast<int> (sampleRate * 3.0);
    tarv::Settings s;
    std::vector<std::array<float, 2>> given (static_cast<std::size_t> (run)), expected (given.size());
    for (int n = 0; n < frames;)
    {
        // Blocks of 1..512 frames; each control either jumps or holds, so
        // glides, settled values and exact ends of range all occur. The
        // second half holds every effect on, so that the glides come to
        // rest there.
        const int blockLength = 1 + static_cast<int> (random() % 512);
        if (n >= frames / 2)
        {
            s = {};
            s.cutoffHz = 3000.0f;
            s.resonance = 0.5f;
            s.filterMode = 2;
            s.drive = s.phaser = 0.6f;
            s.chorus = 0.7f;
            s.delay = 0.5f;
            s.roomMix = 0.6f;
            s.roomTime = 3.0f;
        }
        else if (random() % 3 != 0)
        {
            s = {};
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
        }
        effects.beginBlock (s);
        model.beginBlock (s);

        for (int done = 0; done < blockLength && n < frames;)
        {
            const int count = std::min ({ run, blockLength - done, frames - n });
            for (int k = 0; k < count; ++k)
            {
                // Loud stretches hold a few zero frames, +0 and -0, that
                // the silence watch takes on their own.
                const int m = n + k;
                const bool loud = (m / 4800) % 4 == 0 && m % 97 != 0;
                auto& frame = given[static_cast<std::size_t> (k)];
                frame = { loud ? noise (random) : 0.0f, loud ? noise (random) * 0.5f : 0.0f };
                if (m % 194 == 97)
                    frame[0] = -0.0f;
                expected[static_cast<std::size_t> (k)] = frame;
                model.process (expected[static_cast<std::size_t> (k)]);
            }
            effects.process (given.data(), count);
            for (int k = 0; k < count; ++k)
            {
                const auto& a = given[static_cast<std::size_t> (k)];
                const auto& b = expected[static_cast<std::size_t> (k)];
                ASSERT_TRUE (sameBits (a[0], b[0]) && sameBits (a[1], b[1]))
                    << "frame " << n + k << ": " << a[0] << ", " << a[1] << " vs " << b[0] << ", " << b[1];
            }
            done += count;
            n += count;
        }
    }
    EXPECT_EQ (tarv::test::SameState::firstDifference (effects, model), "");
}

INSTANTIATE_TEST_SUITE_P (Rates, EffectsAgainstModel,
                          testing::Values (ModelCase { 8000.0, 1 }, ModelCase { 44100.0, 1 }, ModelCase { 48000.0, 1 },
                                           ModelCase { 96000.0, 1 }, ModelCase { 8000.0, 150 },
                                           ModelCase { 48000.0, 150 }, ModelCase { 96000.0, 150 }));
} // namespace
