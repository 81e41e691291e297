#include "InMemoryRender.h"

#include "Performance.h"
#include "RenderError.h"
#include "RenderLoop.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;
using tarv::render::testing::InMemoryRender;
using tarv::render::testing::renderInMemory;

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

std::vector<Cue> cuesOf (TarvProcessor& processor, const char* score)
{
    return resolvePerformance (parseScore (score, "score.txt"), processor.parameterState(), rate);
}

InMemoryRender renderScore (TarvProcessor& processor, const char* score, const juce::AudioBuffer<float>& input)
{
    return renderInMemory (processor, input, rate, blockSize, cuesOf (processor, score));
}

/** Index of the first block that published tempo bpm, or -1. */
int firstBlockWithTempo (const RenderResult& result, float bpm)
{
    for (const auto& run : result.reports)
        if (run.tempo == bpm)
            return static_cast<int> (run.start / blockSize);
    return -1;
}

/** Remembers the size of every block written to it. */
struct BlockSizes : AudioSink
{
    void write (const juce::AudioBuffer<float>& block, int numSamples) override
    {
        EXPECT_EQ (block.getNumSamples(), numSamples) << "the processor's buffer holds exactly the block";
        sizes.push_back (numSamples);
    }
    std::vector<int> sizes;
};

/** A source that ends before the length it announced, as a file cut short does. */
struct EndsEarly : BufferSource
{
    EndsEarly (const juce::AudioBuffer<float>& whole, int framesThere) : BufferSource (whole, rate), left (framesThere)
    {
    }
    int read (juce::AudioBuffer<float>& block, int numSamples) override
    {
        const int count = BufferSource::read (block, std::min (numSamples, left));
        left -= count;
        return count;
    }
    int left;
};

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
        { "0", 0 },      { "0.0199", 1 }, // sample 955, in the block 480..959
        { "0.02", 2 },                    // sample 960 starts block 2
        { "0.025", 2 },                   // sample 1200, inside block 2
        { "0.0299", 2 },                  // sample 1435, last stretch of block 2
    };
    struct Change
    {
        const char* prelude;
        const char* entry;
    };
    const Change changes[] {
        { "", " tempo-host 90" },        // the play head's tempo
        { "0 host off\n", " tempo 90" }, // the manual tempo parameter
    };
    for (const auto& c : cases)
        for (const auto& change : changes)
        {
            const auto score = juce::String (change.prelude) + c.time + change.entry + "\n";
            TarvProcessor processor;
            const auto result = renderScore (processor, score.toRawUTF8(), ramp (2, 10 * blockSize)).result;
            EXPECT_EQ (firstBlockWithTempo (result, 90.0f), c.block) << score;
            for (juce::int64 start = c.block * blockSize; start < result.length; start += blockSize)
                EXPECT_EQ (result.reportAt (start).tempo, 90.0f) << score << " block " << start / blockSize;
        }
}

TEST (RenderLoop, BlocksCoverTheInputWithAShorterLastBlock)
{
    struct Case
    {
        const char* name;
        int length;
        std::vector<int> sizes;
    };
    const Case cases[] {
        { "a shorter last block", 3 * blockSize + 100, { blockSize, blockSize, blockSize, 100 } },
        { "whole blocks only", 2 * blockSize, { blockSize, blockSize } },
        { "shorter than a block", 5, { 5 } },
    };
    for (const auto& c : cases)
    {
        TarvProcessor processor;
        const auto input = ramp (2, c.length);
        BufferSource source (input, rate);
        BlockSizes sink;
        const auto result = renderPerformance (processor, source, sink, blockSize, {});
        EXPECT_EQ (sink.sizes, c.sizes) << c.name;
        EXPECT_EQ (result.length, c.length) << c.name;
    }
}

// A source that ends early ends the render there, with a block cut to what
// was read: the processor never sees padding.
TEST (RenderLoop, StopsWhereTheSourceEnds)
{
    TarvProcessor processor;
    const auto input = ramp (2, 10 * blockSize);
    EndsEarly source (input, 2 * blockSize + 30);
    BlockSizes sink;
    const auto result = renderPerformance (processor, source, sink, blockSize, cuesOf (processor, "0.5 tighten 20\n"));
    EXPECT_EQ (sink.sizes, (std::vector<int> { blockSize, blockSize, 30 }));
    EXPECT_EQ (result.length, 2 * blockSize + 30);
    ASSERT_EQ (result.unplayed.size(), 1u) << "0.5 s lies after the 0.021 s that were there";
}

// Published values that stay the same are kept as one run, so the history
// of a render of hours stays small.
TEST (RenderLoop, ReportsMergeBlocksThatPublishedTheSame)
{
    TarvProcessor processor;
    const auto result = renderScore (processor, "0.05 tempo-host 90\n", ramp (2, 1000 * blockSize)).result;
    ASSERT_EQ (result.reports.size(), 2u);
    EXPECT_EQ (result.reports[0].start, 0);
    EXPECT_EQ (result.reports[0].tempo, 120.0f);
    EXPECT_EQ (result.reports[1].start, 5 * blockSize); // 0.05 s is sample 2400, the start of block 5
    EXPECT_EQ (result.reports[1].numSamples, 995 * blockSize);
    EXPECT_EQ (result.reports[1].tempo, 90.0f);
    EXPECT_EQ (&result.reportAt (5 * blockSize - 1), &result.reports[0]);
    EXPECT_EQ (&result.reportAt (1000 * blockSize - 1), &result.reports[1]);
}

TEST (RenderLoop, CapturePressAndReleaseAreMarkedAtTheirBlockStarts)
{
    TarvProcessor processor;
    const auto result = renderScore (processor,
                                     "0.015 capture on\n"
                                     "0.02 capture on\n" // already on: no new press
                                     "0.047 capture off\n",
                                     ramp (2, 10 * blockSize))
                            .result;
    ASSERT_EQ (result.captures.size(), 2u);
    EXPECT_TRUE (result.captures[0].pressed);
    EXPECT_EQ (result.captures[0].sample, 480); // 0.015 s is sample 720, in the block from 480
    EXPECT_FALSE (result.captures[1].pressed);
    EXPECT_EQ (result.captures[1].sample, 1920); // 0.047 s is sample 2256, in the block from 1920
}

// Each mark says where the last input above -90 dBFS ended before its
// block, in any channel, so that a capture of silence can be told.
TEST (RenderLoop, CaptureMarksKnowWhereTheSoundBeforeThemEnded)
{
    juce::AudioBuffer<float> input (2, 10 * blockSize);
    input.clear();
    input.setSample (1, 700, 0.5f);              // right channel only, in the second block
    input.setSample (0, 1500, silenceThreshold); // at the threshold counts as sound
    input.setSample (0, 3000, 0.9f * silenceThreshold);

    TarvProcessor processor;
    const auto result = renderScore (processor,
                                     "0.005 capture on\n"
                                     "0.03 capture off\n"
                                     "0.04 capture on\n"
                                     "0.07 capture off\n",
                                     input)
                            .result;
    ASSERT_EQ (result.captures.size(), 4u);
    EXPECT_EQ (result.captures[0].soundEndsAt, -1);   // nothing before sample 0
    EXPECT_EQ (result.captures[1].soundEndsAt, 701);  // the block from 480 held a sample at 700
    EXPECT_EQ (result.captures[2].soundEndsAt, 1501); // the block from 1440 held one at the threshold
    EXPECT_EQ (result.captures[3].soundEndsAt, 1501); // the one just below it is silence
}

TEST (RenderLoop, CuesAfterTheEndAreReturnedUnplayed)
{
    TarvProcessor processor;
    const auto result =
        renderScore (processor, "0.01 tighten 10\n0.1 tighten 20\n5 tighten 30\n", ramp (2, 10 * blockSize))
            .result; // 0.1 s long
    ASSERT_EQ (result.unplayed.size(), 2u);
    EXPECT_EQ (result.unplayed[0].origin, "score.txt:2"); // sample 4800 is one past the last
    EXPECT_EQ (result.unplayed[1].origin, "score.txt:3");
    EXPECT_EQ (processor.parameterState().getRawParameterValue ("tighten")->load(), 10.0f);
}

// With no loop playing the gate is shut and the output is the dry signal at
// 0 dB, frame for frame: every channel of every block, the short last one
// included, reaches the output where it came from.
TEST (RenderLoop, PassesDryWithoutACaptureInMonoAndStereo)
{
    for (int numChannels : { 1, 2 })
    {
        TarvProcessor processor;
        const auto input = ramp (numChannels, 4 * blockSize + 37);
        const auto output = renderScore (processor, "", input).output;

        ASSERT_EQ (output.getNumChannels(), numChannels);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_EQ (processor.getTotalNumInputChannels(), numChannels);
        EXPECT_EQ (processor.getTotalNumOutputChannels(), numChannels);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i))
                    << numChannels << " channels, " << channel << ":" << i;
    }
}

TEST (RenderLoop, RefusesChannelCountsThePluginDoesNotTake)
{
    TarvProcessor processor;
    EXPECT_THROW (renderScore (processor, "", ramp (3, blockSize)), RenderError);
}
} // namespace
