#include "AudioBenchmarks.h"
#include "engine/Chorus.h"
#include "engine/FeedbackDelayNetworkRoom.h"
#include "engine/Maths.h"
#include "engine/Phaser.h"
#include "engine/PingPongDelay.h"
#include "engine/StateVariableFilter.h"
#include "engine/TanhDrive.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Where the time of "every effect" goes: each stage alone on the
// programme at 48 kHz, at the controls of the every-effect scenario, in
// 512-frame blocks. The chorus and the phaser each include the sines of
// their oscillator (the chain shares one of them between the two); what
// engineLoopingEveryEffect costs beyond the stages is the loop voice, the
// glides, the DC blocker and the mix.
namespace
{
using namespace tarv::bench;

constexpr double twoPi = 6.283185307179586;

template <typename Frame>
void timeStage (benchmark::State& state, Frame&& frame)
{
    juce::ScopedNoDenormals noDenormals;
    const Programme programme (benchRate);
    BlockFeeder feeder (programme, benchBlock);
    for (auto _ : state)
    {
        feeder.next();
        for (int i = 0; i < benchBlock; ++i)
        {
            std::array<float, 2> x { feeder.left()[i], feeder.right()[i] };
            frame (x, i);
            feeder.left()[i] = x[0];
            feeder.right()[i] = x[1];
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
               [&] (std::array<float, 2>& x, int) {
                   filter.process (x, s.cutoffHz, s.resonance, { 1.0f, 0.0f, 0.0f });
               });
}

void stageDrive (benchmark::State& state)
{
    tarv::TanhDrive drive;
    drive.prepare (benchRate);
    timeStage (state, [&] (std::array<float, 2>& x, int) { drive.process (x, 1.0f); });
}

void stageChorus (benchmark::State& state)
{
    tarv::Chorus chorus;
    chorus.prepare (benchRate);
    Oscillator oscillator;
    timeStage (
        state,
        [&] (std::array<float, 2>& x, int)
        {
            const double phase = oscillator.next();
            chorus.process (x, tarv::maths::sin (tarv::maths::Pair { twoPi * phase, twoPi * (phase + 0.25) }), 1.0f);
        });
}

void stagePhaser (benchmark::State& state)
{
    tarv::Phaser phaser;
    phaser.prepare (benchRate);
    Oscillator oscillator;
    timeStage (state,
               [&] (std::array<float, 2>& x, int)
               {
                   const double phase = oscillator.next();
                   phaser.process (x,
                                   phaser.coefficients (
                                       tarv::maths::sin (tarv::maths::Pair { twoPi * phase, twoPi * (phase + 0.15) })),
                                   1.0f);
               });
}

void stageDelay (benchmark::State& state)
{
    tarv::PingPongDelay delay;
    delay.prepare (benchRate);
    delay.setTempo (120.0);
    timeStage (state, [&] (std::array<float, 2>& x, int) { delay.process (x, 1.0f); });
}

void stageRoom (benchmark::State& state)
{
    tarv::FeedbackDelayNetworkRoom room;
    room.prepare (benchRate);
    const auto s = everyEffect();
    room.setDecayTime (s.roomTime);
    timeStage (state, [&] (std::array<float, 2>& x, int) { x = room.process (x, s.roomTone, 1.0f); });
}
} // namespace

BENCHMARK (stageFilter)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageDrive)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageChorus)->Unit (benchmark::kMicrosecond);
BENCHMARK (stagePhaser)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageDelay)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageRoom)->Unit (benchmark::kMicrosecond);
