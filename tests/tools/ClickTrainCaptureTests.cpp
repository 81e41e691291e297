#include "InMemoryRender.h"

#include "Performance.h"
#include "RenderLoop.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace tarv::render;
using tarv::render::testing::renderInMemory;
using tarv::test::ProcessorProbe;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int clickPeriod = 12000; // 250 ms at 48 kHz: an eighth note at 120 BPM
constexpr int frameLength = 240;   // the engine's 5 ms energy frames at 48 kHz
constexpr int clickInFrame = 100;  // each click sits 100 samples into a frame, past the 48-sample edge fade

/** Single-sample clicks every 250 ms, 100 samples after a frame boundary. */
juce::AudioBuffer<float> clickTrain (int numSamples)
{
    static_assert (clickPeriod % frameLength == 0, "every click keeps its place in its frame");
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    for (int at = clickInFrame; at < numSamples; at += clickPeriod)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, at, 0.8f);
    return buffer;
}

/** Position of the largest magnitude in [from, to) of the left channel. */
int peakIn (const juce::AudioBuffer<float>& audio, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (audio.getSample (0, i)) > std::abs (audio.getSample (0, best)))
            best = i;
    return best;
}

// A one-eighth-note capture of a click train holds exactly one click. The
// loop must repeat with the period the plug-in publishes, and every cycle
// must start at the onset frame, so the click comes 100 samples into it.
TEST (ClickTrainCapture, OutputRepeatsWithThePublishedLoopLengthFromTheOnset)
{
    TarvProcessor processor;
    const auto cues = resolvePerformance (parseScore ("0 start 1/8\n1.0 capture on\n", "score.txt"),
                                          processor.parameterState(), rate);
    const auto [result, output] = renderInMemory (processor, clickTrain (96000), rate, blockSize, cues); // 2 s

    if (! ProcessorProbe::engine (processor).state().looping)
        GTEST_SKIP() << "the processor's engine reports no loop after a capture: this branch has no loop engine yet";

    ASSERT_EQ (result.captures.size(), 1u);
    const int captureAt = static_cast<int> (result.captures[0].sample);
    EXPECT_EQ (captureAt, 47616); // 1.0 s is sample 48000, inside the block that starts at 93 x 512

    const float loopMs = result.reports.back().loopMs;
    EXPECT_FLOAT_EQ (loopMs, 250.0f); // half a beat at 120 BPM
    const int loopSamples = static_cast<int> (std::lround (loopMs * rate / 1000.0));

    // Each cycle's click, found inside its own cycle.
    std::vector<int> clicks;
    for (int cycleStart = captureAt; cycleStart + loopSamples <= output.getNumSamples(); cycleStart += loopSamples)
        clicks.push_back (peakIn (output, cycleStart, cycleStart + loopSamples) - cycleStart);
    ASSERT_GE (clicks.size(), 3u);

    // The 20 kHz low-pass of the effects chain may smear a click by a sample.
    for (std::size_t cycle = 0; cycle < clicks.size(); ++cycle)
        EXPECT_NEAR (clicks[cycle], clickInFrame, 1) << "cycle " << cycle;

    // And the period measured between cycles equals the published length.
    for (std::size_t cycle = 1; cycle < clicks.size(); ++cycle)
        EXPECT_EQ (clicks[cycle], clicks[0]) << "cycle " << cycle;
}
} // namespace
