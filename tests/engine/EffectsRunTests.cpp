#include "EffectsFixture.h"

#include "engine/FeedbackDelayNetworkRoom.h"
#include "engine/PingPongDelay.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

// The room and the echo take a settled chain's frames a run at a time; a
// run must leave the bits that the same frames one call at a time leave,
// where a line's position wraps inside the run, where the run reads what it
// wrote itself, and while the lines are still being cleared after a reset.
namespace
{
using effects_test::sameBits;
using Frame = std::array<float, 2>;

struct RunCase
{
    std::string name;
    double sampleRate;
    std::vector<int> runs; // lengths of the runs, repeated until the frames are used up
    int framesBeforeRuns;  // frames one at a time first
    bool resetBeforeRuns;  // then a reset: the runs read lines that are still being cleared
    double echoDelay;      // samples; 0 keeps the tempo's eighth note
};

std::vector<Frame> noise (int frames)
{
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> sample (-0.9f, 0.9f);
    std::vector<Frame> out (static_cast<std::size_t> (frames));
    for (auto& frame : out)
        frame = { sample (generator), sample (generator) };
    return out;
}

/** Feeds frames to the stage one at a time and, in the other copy, in runs:
    each of the stage's two process() forms gets the same input. */
template <typename Stage, typename One, typename Run>
void expectRunsMatchFrames (Stage& single, Stage& inRuns, const RunCase& c, One one, Run run)
{
    constexpr int frames = 20000;
    auto bySingle = noise (frames);
    auto byRuns = bySingle;

    int done = 0;
    for (; done < c.framesBeforeRuns; ++done)
    {
        one (single, bySingle[static_cast<std::size_t> (done)]);
        one (inRuns, byRuns[static_cast<std::size_t> (done)]);
    }
    if (c.resetBeforeRuns)
    {
        single.reset();
        inRuns.reset();
    }
    for (std::size_t k = 0; done < frames; ++k)
    {
        const int length = std::min (c.runs[k % c.runs.size()], frames - done);
        for (int i = done; i < done + length; ++i)
            one (single, bySingle[static_cast<std::size_t> (i)]);
        run (inRuns, byRuns.data() + done, length);
        done += length;
    }

    for (std::size_t i = 0; i < bySingle.size(); ++i)
        ASSERT_TRUE (sameBits (bySingle[i], byRuns[i])) << "frame " << i;
}

const std::vector<RunCase> roomCases {
    { "ChunksAt8kHz", 8000.0, { 64 }, 3000, false, 0.0 }, // a diffuser of 38 slots wraps inside most runs
    { "RaggedRuns", 48000.0, { 1, 97, 13, 64, 2 }, 3000, false, 0.0 },
    { "AfterAReset", 8000.0, { 64, 33 }, 3000, true, 0.0 },
};

class EffectsRoomRuns : public testing::TestWithParam<RunCase>
{
};

TEST_P (EffectsRoomRuns, ARunLeavesTheBitsOfItsFramesOneAtATime)
{
    const auto c = GetParam();
    tarv::FeedbackDelayNetworkRoom single, inRuns;
    for (auto* room : { &single, &inRuns })
    {
        room->prepare (c.sampleRate);
        room->setDecayTime (2.5f);
        room->settleGains();
    }
    constexpr float tone = 0.4f, wet = 0.8f;
    expectRunsMatchFrames (
        single, inRuns, c, [] (auto& room, Frame& frame) { frame = room.process (frame, tone, wet); },
        [] (auto& room, Frame* frames, int n) { room.process (frames, n, tone, wet); });

    EXPECT_TRUE (sameBits (single.state(), inRuns.state()));
    EXPECT_EQ (single.linePositions(), inRuns.linePositions());
    EXPECT_EQ (single.diffuserPositions(), inRuns.diffuserPositions());
}

INSTANTIATE_TEST_SUITE_P (Runs, EffectsRoomRuns, testing::ValuesIn (roomCases),
                          [] (const auto& info) { return info.param.name; });

const std::vector<RunCase> echoCases {
    { "TempoEighth", 48000.0, { 64, 7 }, 13000, false, 0.0 },
    { "ReadsItsOwnRun", 48000.0, { 64 }, 100, false, 1.5 }, // the echo of a frame falls inside its run
    { "AfterAReset", 8000.0, { 64, 5 }, 9000, true, 0.0 },  // reads below and above the cleared mark
    { "WrapsInsideRuns", 8000.0, { 61 }, 0, false, 0.0 },   // the line of 8,804 slots wraps twice
};

class EffectsEchoRuns : public testing::TestWithParam<RunCase>
{
};

TEST_P (EffectsEchoRuns, ARunLeavesTheBitsOfItsFramesOneAtATime)
{
    const auto c = GetParam();
    tarv::PingPongDelay single, inRuns;
    for (auto* echo : { &single, &inRuns })
    {
        echo->prepare (c.sampleRate);
        echo->setTempo (300.0);
        if (c.echoDelay > 0.0)
            echo->setDelaySamples (c.echoDelay);
    }
    constexpr float wet = 0.9f;
    expectRunsMatchFrames (
        single, inRuns, c, [] (auto& echo, Frame& frame) { echo.process (frame, wet); },
        [] (auto& echo, Frame* frames, int n) { echo.process (frames, n, wet); });

    EXPECT_EQ (single.position(), inRuns.position());
    EXPECT_TRUE (sameBits (single.lastWrites(), inRuns.lastWrites()));
}

INSTANTIATE_TEST_SUITE_P (Runs, EffectsEchoRuns, testing::ValuesIn (echoCases),
                          [] (const auto& info) { return info.param.name; });

} // namespace
