#include "AudioBenchmarks.h"
#include "engine/Chorus.h"
#include "engine/FeedbackDelayNetworkRoom.h"
#include "engine/Maths.h"
#include "engine/Phaser.h"
#include "engine/PingPongDelay.h"
#include "engine/StateVariableFilter.h"
#include "engine/TanhDrive.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

// Where the time of "every effect" goes: each stage alone on the
// programme at 48 kHz, at the controls of the every-effect scenario, in
// 512-frame blocks taken as the chain takes them, a run of 64 frames at a
// time. The chorus and the phaser each include the sines of their
// oscillator (the chain shares one of them between the two); what
// engineLoopingEveryEffect costs beyond the stages is the loop voice, the
// glides, the DC blocker and the mix.
namespace
{
using namespace tarv::bench;
using Frame = std::array<float, 2>;

constexpr double twoPi = 6.283185307179586;
constexpr int runLength = 64;

template <typename Run>
void timeStage (benchmark::State& state, Run&& run)
{
    juce::ScopedNoDenormals noDenormals;
    const Programme programme (benchRate);
    BlockFeeder feeder (programme, benchBlock);
    std::array<Frame, benchBlock> frames;
    for (auto _ : state)
    {
        feeder.next();
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = { feeder.left()[i], feeder.right()[i] };
        for (int i = 0; i < benchBlock; i += runLength)
            run (frames.data() + i, std::min (runLength, benchBlock - i));
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            feeder.left()[i] = frames[i][0];
            feeder.right()[i] = frames[i][1];
        }
        benchmark::DoNotOptimize (feeder.left()[0]);
    }
    reportFrames (state, state.iterations() * benchBlock, benchRate);
}

/** The oscillator's phase at frame i of a block, as the chain's would run. */
struct Oscillator
{
    double phase = 0.0;
    double next() noexcept
    {
        phase += 0.35 / benchRate;
        if (phase >= 1.0)
            phase -= 1.0;
        return phase;
    }
};

void stageFilter (benchmark::State& state)
{
    tarv::StateVariableFilter filter;
    filter.prepare (benchRate);
    const auto s = everyEffect();
    timeStage (state,
               [&] (Frame* frames, int n) {
                   filter.process (frames, n, s.cutoffHz, s.resonance, { 1.0f, 0.0f, 0.0f });
               });
}

void stageDrive (benchmark::State& state)
{
    tarv::TanhDrive drive;
    drive.prepare (benchRate);
    timeStage (state, [&] (Frame* frames, int n) { drive.process (frames, n, 1.0f); });
}

void stageChorus (benchmark::State& state)
{
    tarv::Chorus chorus;
    chorus.prepare (benchRate);
    Oscillator oscillator;
    std::array<std::array<double, 2>, runLength> sines;
    timeStage (state,
               [&] (Frame* frames, int n)
               {
                   for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
                   {
                       const double phase = oscillator.next();
                       sines[i] = tarv::maths::sin (tarv::maths::Pair { twoPi * phase, twoPi * (phase + 0.25) });
                   }
                   chorus.process (frames, n, sines.data(), 1.0f);
               });
}

void stagePhaser (benchmark::State& state)
{
    tarv::Phaser phaser;
    phaser.prepare (benchRate);
    Oscillator oscillator;
    std::array<tarv::Phaser::Coefficients, runLength> allpass;
    timeStage (state,
               [&] (Frame* frames, int n)
               {
                   for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
                   {
                       const double phase = oscillator.next();
                       allpass[i] = phaser.coefficients (
                           tarv::maths::sin (tarv::maths::Pair { twoPi * phase, twoPi * (phase + 0.15) }));
                   }
                   phaser.process (frames, n, allpass.data(), 1.0f);
               });
}

void stageDelay (benchmark::State& state)
{
    tarv::PingPongDelay delay;
    delay.prepare (benchRate);
    delay.setTempo (120.0);
    timeStage (state, [&] (Frame* frames, int n) { delay.process (frames, n, 1.0f); });
}

void stageRoom (benchmark::State& state)
{
    tarv::FeedbackDelayNetworkRoom room;
    room.prepare (benchRate);
    const auto s = everyEffect();
    room.setDecayTime (s.roomTime);
    timeStage (state, [&] (Frame* frames, int n) { room.process (frames, n, s.roomTone, 1.0f); });
}
} // namespace

BENCHMARK (stageFilter)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (stageDrive)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (stageChorus)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (stagePhaser)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (stageDelay)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (stageRoom)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
