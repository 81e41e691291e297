#include "Performance.h"
#include "StressSettings.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
using namespace tarv::stress;
using tarv::test::ProcessorProbe;

TEST (Soak, RandomPerformanceAt48kHz)
{
    // Minutes of music through one instance, played by a random performer:
    // every block's output must be finite and within the bound, the engine's
    // invariants must hold, a capture press must start (or keep) a loop, and
    // a release must end it within the gate's 5 ms.
    constexpr double rate = 48000.0;
    const double minutes = soakMinutes();
    const unsigned randomSeed = soakSeed();
    const auto releaseFrames = static_cast<std::int64_t> (0.005 * rate)
                               + 2; // 240 gate steps, one more for rounding, and the frame that ends the loop

    const auto processor = std::make_unique<TarvProcessor>();
    processor->setRateAndBufferSizeDetails (rate, 2048);
    processor->prepareToPlay (rate, 2048);
    const auto& engine = ProcessorProbe::engine (*processor);
    RandomPerformer performer (*processor, randomSeed, rate);
    MusicSource music (randomSeed + 1, rate);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;

    const auto target = static_cast<std::int64_t> (minutes * 60.0 * rate);
    while (performer.figures.frames < target)
    {
        const int n = performer.beforeBlock();
        buffer.setSize (2, n, false, false, true);
        music.fill (buffer, n, performer.hostTempo());
        processor->processBlock (buffer, midi);
        performer.afterBlock (n);

        const auto where = [&] {
            return testing::Message() << "at " << performer.figures.minutes (rate) << " min (randomSeed " << randomSeed
                                      << ")";
        };
        const auto problem = checkInvariants (*processor, buffer, n);
        ASSERT_EQ (problem, "") << where();
        if (performer.captureJustPressed())
        {
            ASSERT_TRUE (engine.state().looping) << "a capture press left no loop " << where();
        }
        if (performer.framesSinceRelease() >= releaseFrames)
        {
            ASSERT_FALSE (engine.state().looping) << "a release outlasted the gate " << where();
        }

        for (int c = 0; c < 2; ++c)
            performer.figures.peak = std::max (performer.figures.peak, buffer.getMagnitude (c, 0, n));
    }

    const auto& f = performer.figures;
    if (minutes >= 1.0)
    {
        // A minute holds a dozen or more of each event (they come every few seconds).
        EXPECT_GT (f.captures, 5);
        EXPECT_GT (f.releases, 5);
        EXPECT_GT (f.tightenMoves, 5);
        EXPECT_GT (f.tempoChanges, 3);
        EXPECT_GT (f.soundChanges, 5);
    }
    RecordProperty ("minutes", std::to_string (f.minutes (rate)));
    std::printf ("[ figures  ] soak, randomSeed %u: %s\n", randomSeed, f.summary (rate).c_str());
}
} // namespace
