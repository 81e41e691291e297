#include "AudioBenchmarks.h"
#include "InstanceMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A session with many instances: n engines at 48 kHz, 64-frame blocks,
// every effect on and a loop playing in each, processed one after the other
// in one thread as a host's audio thread does. Per instance and frame the
// cost should stay near one instance's, however little of the caches each
// one then finds its own.
namespace
{
using namespace tarv::bench;

constexpr int sessionBlock = 64;

struct Instance
{
    explicit Instance (const Programme& programme) : feeder (programme, sessionBlock) { engine.prepare (benchRate); }

    void block (const tarv::Settings& settings) noexcept
    {
        feeder.next();
        engine.process (feeder.left(), feeder.right(), feeder.size(), settings);
        benchmark::DoNotOptimize (feeder.left()[0]);
    }

    tarv::Engine engine;
    BlockFeeder feeder;
};

void manyInstances (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto count = static_cast<std::size_t> (state.range (0));
    const Programme programme (benchRate);
    std::vector<std::unique_ptr<Instance>> session;
    for (std::size_t i = 0; i < count; ++i)
        session.push_back (std::make_unique<Instance> (programme));

    // Two seconds of recording, then a captured beat playing for half a
    // second, so that every line is full; the instances start apart.
    auto settings = everyEffect();
    for (std::size_t i = 0; i < count; ++i)
        for (int b = 0; b < static_cast<int> (2.0 * benchRate) / sessionBlock + static_cast<int> (i); ++b)
            session[i]->block (settings);
    settings.capture = true;
    for (int b = 0; b < static_cast<int> (0.5 * benchRate) / sessionBlock; ++b)
        for (auto& instance : session)
            instance->block (settings);

    for (auto _ : state)
        for (auto& instance : session)
            instance->block (settings);

    // Frames of all instances together: cpu_per_frame is the cost per
    // instance and frame.
    reportFrames (state, state.iterations() * sessionBlock * static_cast<std::int64_t> (count), benchRate);
    state.counters["memory_per_instance"] =
        benchmark::Counter (static_cast<double> (InstanceMemory::of (session[0]->engine).total()),
                            benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
} // namespace

BENCHMARK (manyInstances)->Arg (1)->Arg (32)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
