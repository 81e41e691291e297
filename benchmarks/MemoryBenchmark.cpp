#include "AudioBenchmarks.h"
#include "InstanceMemory.h"

// Memory that one instance holds once prepared, from the prepared engine's
// own buffer capacities, and the time a preparation takes at that rate.
namespace
{
void instanceMemory (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    tarv::Engine engine;
    for (auto _ : state)
    {
        engine.prepare (sampleRate);
        benchmark::DoNotOptimize (engine.state().ringLeft.data());
    }

    const auto memory = tarv::bench::InstanceMemory::of (engine);
    auto bytes = [] (std::size_t count)
    {
        return benchmark::Counter (static_cast<double> (count), benchmark::Counter::kDefaults,
                                   benchmark::Counter::kIs1024);
    };
    state.counters["rings"] = bytes (memory.rings);
    state.counters["frames"] = bytes (memory.frames);
    state.counters["effect_lines"] = bytes (memory.effectLines);
    state.counters["total"] = bytes (memory.total());
}
} // namespace

BENCHMARK (instanceMemory)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
