#include "InMemoryRender.h"

#include "DemoScore.h"
#include "DemoSynth.h"
#include "Performance.h"
#include "RenderLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tarv::render;
using tarv::render::testing::renderInMemory;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** The published loop length of the block that contains sample. */
float loopMsAt (const RenderResult& result, juce::int64 sample) { return result.reportAt (sample).loopMs; }

// The demo has to show the plug-in at work: one capture of a two-beat loop,
// a tighten sweep that only ever shortens it, the "Short" tail and a release.
TEST (Demo, PerformsACaptureATightenSweepAndARelease)
{
    const auto phrase = synthesiseDemo (rate);
    EXPECT_EQ (phrase.getNumChannels(), 2);
    EXPECT_EQ (phrase.getNumSamples(), 384000); // 16 beats at 120 BPM: 8 s

    TarvProcessor processor;
    const auto cues = resolvePerformance (parseScore (demoScoreText(), "demo score"), processor.parameterState(), rate);
    const auto result = renderInMemory (processor, phrase, rate, blockSize, cues).result;

    EXPECT_TRUE (result.unplayed.empty());
    ASSERT_EQ (result.captures.size(), 2u);
    EXPECT_TRUE (result.captures[0].pressed);
    EXPECT_EQ (result.captures[0].sample, 95744); // beat 4 (sample 96000) lies in the block from 187 x 512
    EXPECT_FALSE (result.captures[1].pressed);
    EXPECT_EQ (result.captures[1].sample, 287744); // beat 12 (sample 288000) lies in the block from 562 x 512

    EXPECT_EQ (loopMsAt (result, 95744 - 1), 0.0f); // nothing loops before the capture
    EXPECT_EQ (loopMsAt (result, 95744), 1000.0f);  // "start" 1/2: two beats at 120 BPM
    EXPECT_EQ (loopMsAt (result, 143999), 1000.0f); // untouched until the sweep starts at beat 6
    // At 75 % tighten the loop is 1000 ms x (1/32)^0.75, 1/32 being the
    // "end" 1/64 note (1/16 beat) over the two-beat start.
    EXPECT_NEAR (loopMsAt (result, 287744 - 1), 1000.0 * std::pow (1.0 / 32.0, 0.75), 0.03);
    EXPECT_EQ (loopMsAt (result, 287744 + 2 * blockSize), 0.0f); // released within 5 ms

    for (juce::int64 sample = 95744 + blockSize; sample < 287744; sample += blockSize)
        ASSERT_LE (loopMsAt (result, sample), loopMsAt (result, sample - blockSize))
            << "the sweep lengthened at " << sample;

    EXPECT_EQ (processor.parameterState().getRawParameterValue ("decay")->load(), 35.0f);
    EXPECT_EQ (processor.parameterState().getRawParameterValue ("tighten")->load(), 75.0f);
}
} // namespace
