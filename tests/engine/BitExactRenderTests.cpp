/*
 * Feeds the same scripted input and settings to two engines block by block and compares what they
 * produce. The script hands out one block at a time, and both engines must get the same resets and
 * calls in the same order, or their states drift apart for reasons unrelated to the speed-ups. The
 * output goes into two running hashes that are compared at the end; a sample-by-sample search runs
 * alongside to say where a difference began.
 */
#include "PerformanceScript.h"
#include "ReferenceEngine.h"
#include "SameState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

#include "DenormalMode.h"

// The engine's speed-ups must not change a single bit. A long performance is
// rendered twice, by tarv::Engine and by the straightforward reference engine
// (ReferenceEngine.h); the hashes of every output sample must agree, and so
// must every state at the start of every scene and at the end.
namespace
{
using namespace tarv::test;
using Blocks = PerformanceScript::Blocks;

/** FNV-1a over the bit patterns of the samples. Every NaN counts as one
    value: IEEE 754 leaves the sign and payload of a NaN result open, and the
    compiler may swap the operands of a commutative operation. */
struct SampleHash
{
    void add (const float* samples, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // Starts as the one pattern that stands for NaN and is replaced by the sample's own
            // bits otherwise. Copying bits keeps 0.0 and -0.0 apart, which == would treat as
            // equal.
            std::uint32_t bits = 0x7fc00000u;
            if (! std::isnan (samples[i]))
                std::memcpy (&bits, samples + i, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                // Shifting takes the lowest byte first whatever the machine's byte order, and
                // FNV-1a needs the xor before the multiplication.
                value ^= (bits >> (8 * byte)) & 0xffu;
                value *= 0x100000001b3ull;
            }
        }
    }

    // Carried from one `add` to the next, so the hash covers the whole render.
    std::uint64_t value = 0xcbf29ce484222325ull;
};

struct RenderCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    Blocks blocks;
    bool flushDenormals;
    double seconds;
    unsigned randomSeed;
};

// GoogleTest prints the parameter with this; without it a failure would list raw bytes.
std::ostream& operator<< (std::ostream& out, const RenderCase& c) { return out << c.name; }

class BitExactRender : public testing::TestWithParam<RenderCase>
{
};

TEST_P (BitExactRender, EveryOutputSampleAndStateMatchesTheStraightforwardEngine)
{
    const auto& c = GetParam();
#if ! TARV_TEST_HAS_MXCSR
    if (c.flushDenormals)
        GTEST_SKIP() << "no flush-to-zero control on this processor";
#endif
    // Comes after the skip and covers preparation and processing of both engines, so they run
    // under the same floating-point mode until the test ends.
    DenormalMode mode (c.flushDenormals);

    auto fast = std::make_unique<tarv::Engine>();
    auto plain = std::make_unique<tarv::reference::Engine>();
    fast->prepare (c.sampleRate);
    plain->prepare (c.sampleRate);

    PerformanceScript script (c.sampleRate, c.blockSize, c.blocks, c.seconds, c.randomSeed);
    PerformanceScript::Block block;
    tarv::Settings settings;
    std::vector<float> inLeft, inRight, fastLeft, fastRight, plainLeft, plainRight;
    SampleHash fastHash, plainHash;
    std::string firstMismatch;
    long silentFrames = 0; // blocks the chain ended silent, so its idle path ran

    while (script.next (block, inLeft, inRight, settings))
    {
        // Compared before the reset and before the new block is processed, so a difference stems
        // from what was played earlier.
        if (block.sceneStarts)
        {
            const auto difference = SameState::firstDifference (*fast, *plain);
            ASSERT_TRUE (difference.empty()) << difference << " differs when a " << block.scene
                                             << " scene starts at frame " << script.framesPlayed();
        }

        if (block.resetFirst)
        {
            fast->reset();
            plain->reset();
        }

        // Processing is in place, so each engine gets its own copy of the input.
        fastLeft = plainLeft = inLeft;
        fastRight = plainRight = inRight;
        // For mono both channel pointers are the same address. The right vectors then stay plain
        // copies of the input, so they compare as equal below and are left out of the hashes.
        float* fastRightChannel = block.mono ? fastLeft.data() : fastRight.data();
        float* plainRightChannel = block.mono ? plainLeft.data() : plainRight.data();
        fast->process (fastLeft.data(), fastRightChannel, block.frames, settings);
        plain->process (plainLeft.data(), plainRightChannel, block.frames, settings);

        if (fast->effects().isSilent())
            silentFrames += block.frames;

        const auto n = static_cast<std::size_t> (block.frames);
        fastHash.add (fastLeft.data(), n);
        plainHash.add (plainLeft.data(), n);
        if (! block.mono)
        {
            fastHash.add (fastRight.data(), n);
            plainHash.add (plainRight.data(), n);
        }

        if (firstMismatch.empty())
            for (std::size_t i = 0; i < n; ++i)
                if (! SameState::sameValue (fastLeft[i], plainLeft[i])
                    || ! SameState::sameValue (fastRight[i], plainRight[i]))
                {
                    std::ostringstream where;
                    where << "first difference at frame "
                          << script.framesPlayed() - block.frames + static_cast<long> (i) << " (" << block.scene
                          << "): " << fastLeft[i] << ", " << fastRight[i] << " instead of " << plainLeft[i] << ", "
                          << plainRight[i]
                          << "; first different state after the block: " << SameState::firstDifference (*fast, *plain);
                    firstMismatch = where.str();
                    break;
                }
    }

    EXPECT_EQ (fastHash.value, plainHash.value) << firstMismatch;
    EXPECT_EQ (SameState::firstDifference (*fast, *plain), "");
    // Guards against a script that ends early and so proves little: 150 s at 48 kHz is 7,200,000
    // frames, of which more than 6,840,000 must have played.
    EXPECT_GT (script.framesPlayed(), static_cast<long> (c.seconds * c.sampleRate * 0.95));
    if (c.flushDenormals)
        EXPECT_GT (silentFrames, static_cast<long> (c.seconds * c.sampleRate * 0.2))
            << "the idle path should carry a good part of the silences under flush-to-zero";
}

INSTANTIATE_TEST_SUITE_P (
    Performances, BitExactRender,
    testing::Values (RenderCase { "48kHz_64FrameBlocks_FlushToZero", 48000.0, 64, Blocks::fixed, true, 150.0, 1 },
                     RenderCase { "44k1_VariedBlocksAndMono_FlushToZero", 44100.0, 0, Blocks::varied, true, 120.0, 2 },
                     RenderCase { "96kHz_512FrameBlocks_Denormals", 96000.0, 512, Blocks::fixed, false, 45.0, 3 }),
    [] (const testing::TestParamInfo<RenderCase>& info) { return std::string (info.param.name); });
} // namespace
