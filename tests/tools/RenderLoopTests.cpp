#include "Performance.h"
#include "RenderError.h"
#include "RenderLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

constexpr double rate = 48000.0;
constexpr int blockSize = 480; // 10 ms at 48 kHz, so block starts are round times

juce::AudioBuffer<float> ramp (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, 0.001f * static_cast<float> ((i + 7 * channel) % 500) - 0.25f);
    return buffer;
}

RenderResult renderScore (TarvProcessor& processor, const char* score, const juce::AudioBuffer<float>& input)
{
    const auto cues = resolvePerformance (parseScore (score, "score.txt"), processor.parameterState(), rate);
    return renderPerformance (processor, input, rate, blockSize, cues);
}

/** Index of the first block that published tempo bpm, or -1. */
int firstBlockWithTempo (const RenderResult& result, float bpm)
{
    for (std::size_t i = 0; i < result.blocks.size(); ++i)
        if (result.blocks[i].tempo == bpm)
            return static_cast<int> (i);
    return -1;
}

// The processor publishes the tempo each block used, so the block where a
// change took hold can be read off directly: both for the host's play head
// and for a parameter set as automation.
TEST (RenderLoop, ChangesLandAtTheStartOfTheBlockContainingTheirTime)
{
    struct Case
    {
        const char* time;
        int block;
    };
    const Case cases[] {
        { "0", 0 },
        { "0.0199", 1 },  // sample 955, in the block 480..959
        { "0.02", 2 },    // sample 960 starts block 2
        { "0.025", 2 },   // sample 1200, inside block 2
        { "0.0299", 2 },  // sample 1435, last stretch of block 2
    };
    struct Change
    {
        const char* prelude;
        const char* entry;
    };
    const Change changes[] {
        { "", " tempo-host 90" },              // the play head's tempo
        { "0 host off\n", " tempo 90" },       // the manual tempo parameter
    };
    for (const auto& c : cases)
        for (const auto& change : changes)
        {
            const auto score = juce::String (change.prelude) + c.time + change.entry + "\n";
            TarvProcessor processor;
            const auto result = renderScore (processor, score.toRawUTF8(), ramp (2, 10 * blockSize));
            EXPECT_EQ (firstBlockWithTempo (result, 90.0f), c.block) << score;
            for (std::size_t i = static_cast<std::size_t> (c.block); i < result.blocks.size(); ++i)
                EXPECT_EQ (result.blocks[i].tempo, 90.0f) << score << " block " << i;
        }
}

TEST (RenderLoop, BlocksCoverTheInputWithAShorterLastBlock)
{
    TarvProcessor processor;
    const int length = 3 * blockSize + 100;
    const auto result = renderScore (processor, "", ramp (2, length));
    ASSERT_EQ (result.blocks.size(), 4u);
    EXPECT_EQ (result.blocks[3].start, 3 * blockSize);
    EXPECT_EQ (result.blocks[3].numSamples, 100);
    EXPECT_EQ (result.output.getNumSamples(), length);
}

TEST (RenderLoop, CapturePressAndReleaseAreMarkedAtTheirBlockStarts)
{
    TarvProcessor processor;
    const auto result = renderScore (processor,
                                     "0.015 capture on\n"
                                     "0.02 capture on\n" // already on: no new press
                                     "0.047 capture off\n",
                                     ramp (2, 10 * blockSize));
    ASSERT_EQ (result.captures.size(), 2u);
    EXPECT_TRUE (result.captures[0].pressed);
    EXPECT_EQ (result.captures[0].sample, 480); // 0.015 s is sample 720, in the block from 480
    EXPECT_FALSE (result.captures[1].pressed);
    EXPECT_EQ (result.captures[1].sample, 1920); // 0.047 s is sample 2256, in the block from 1920
}

TEST (RenderLoop, CuesAfterTheEndAreReturnedUnplayed)
{
    TarvProcessor processor;
    const auto result = renderScore (processor, "0.01 tighten 10\n0.1 tighten 20\n5 tighten 30\n",
                                     ramp (2, 10 * blockSize)); // 0.1 s long
    ASSERT_EQ (result.unplayed.size(), 2u);
    EXPECT_EQ (result.unplayed[0].origin, "score.txt:2"); // sample 4800 is one past the last
    EXPECT_EQ (result.unplayed[1].origin, "score.txt:3");
    EXPECT_EQ (processor.parameterState().getRawParameterValue ("tighten")->load(), 10.0f);
}

TEST (RenderLoop, MonoInputGivesMonoOutputThatPassesDryWithoutACapture)
{
    TarvProcessor processor;
    const auto input = ramp (1, 4 * blockSize);
    const auto result = renderScore (processor, "", input);

    ASSERT_EQ (result.output.getNumChannels(), 1);
    ASSERT_EQ (result.output.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
    // No loop plays, so the gate is shut and the output is the dry signal at 0 dB.
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (result.output.getSample (0, i), input.getSample (0, i)) << i;
}

TEST (RenderLoop, RefusesChannelCountsThePluginDoesNotTake)
{
    TarvProcessor processor;
    EXPECT_THROW (renderScore (processor, "", ramp (3, blockSize)), RenderError);
}
} // namespace
