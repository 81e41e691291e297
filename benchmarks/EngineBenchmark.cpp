#include "AudioBenchmarks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The engine alone at 48 kHz stereo in 512-frame blocks, with
// flush-to-zero on as the block driver sets it. Each benchmark first brings
// the engine into its scenario, then times block after block of it.
namespace
{
using namespace tarv::bench;

struct EngineRig
{
    EngineRig() : programme (benchRate), feeder (programme, benchBlock) { engine.prepare (benchRate); }

    void block (const tarv::Settings& settings) noexcept
    {
        feeder.next();
        engine.process (feeder.left(), feeder.right(), feeder.size(), settings);
        benchmark::DoNotOptimize (feeder.left()[0]);
        benchmark::DoNotOptimize (feeder.right()[0]);
    }

    void play (double seconds, const tarv::Settings& settings) noexcept
    {
        for (int i = 0; i < static_cast<int> (seconds * benchRate) / benchBlock; ++i)
            block (settings);
    }

    /** Records for 2 s, captures one beat (it holds a hit) and plays it for
        half a second, so that the effects' lines are full. */
    void startLoop (tarv::Settings& settings) noexcept
    {
        play (2.0, settings);
        settings.capture = true;
        play (0.5, settings);
    }

    tarv::Engine engine;
    Programme programme;
    BlockFeeder feeder;
};

void timeBlocks (benchmark::State& state, EngineRig& rig, const tarv::Settings& settings)
{
    for (auto _ : state)
        rig.block (settings);
    reportFrames (state, state.iterations() * benchBlock, benchRate);
}

void engineRecordingIdle (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    const auto settings = effectsIdle();
    rig.play (2.0, settings);
    timeBlocks (state, rig, settings);
}

void engineRecordingIdleAfterLoop (benchmark::State& state)
{
    // An instance that looped earlier in the set: its tails have died away
    // (under flush-to-zero some decays stall just above zero) and it is
    // recording again.
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    auto settings = tailsOnly();
    rig.startLoop (settings);
    settings.capture = false;
    rig.play (60.0, settings);
    state.counters["chain_silent"] = rig.engine.effects().isSilent() ? 1.0 : 0.0;
    timeBlocks (state, rig, settings);
}

void engineRecordingWithTails (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    auto settings = tailsOnly();
    rig.startLoop (settings);
    settings.capture = false;
    rig.block (settings); // the gate closes within 5 ms: recording again, tails ringing
    if (rig.engine.state().looping)
        state.SkipWithError ("the loop did not end");

    // The tails die away within seconds; go back to the moment after the
    // release every half second so that they ring throughout.
    const auto afterRelease = rig.engine;
    constexpr int restoreEvery = 47; // blocks, about 0.5 s
    int sinceRestore = 0;
    for (auto _ : state)
    {
        if (++sinceRestore == restoreEvery)
        {
            state.PauseTiming();
            rig.engine = afterRelease;
            sinceRestore = 0;
            state.ResumeTiming();
        }
        rig.block (settings);
    }
    reportFrames (state, state.iterations() * benchBlock, benchRate);
}

void engineLoopingNoEffect (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    auto settings = effectsIdle();
    rig.startLoop (settings);
    timeBlocks (state, rig, settings);
}

void engineLoopingEveryEffect (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    auto settings = everyEffect();
    rig.startLoop (settings);
    timeBlocks (state, rig, settings);
}

void engineTightenMoving (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    EngineRig rig;
    auto settings = effectsIdle();
    rig.startLoop (settings);

    // A triangle from 0 to 100 % and back over 128 blocks: every block asks
    // for a new length and so starts a 5 ms crossfade.
    int blockIndex = 0;
    for (auto _ : state)
    {
        const int phase = blockIndex++ % 128;
        settings.tighten = static_cast<float> (phase < 64 ? phase : 128 - phase) / 64.0f;
        rig.block (settings);
    }
    reportFrames (state, state.iterations() * benchBlock, benchRate);
}
} // namespace

BENCHMARK (engineRecordingIdle)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (engineRecordingIdleAfterLoop)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (engineRecordingWithTails)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (engineLoopingNoEffect)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (engineLoopingEveryEffect)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (engineTightenMoving)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
