#include "ProcessorDriver.h"

// The whole block driver as a host calls it: parameter snapshot, tempo,
// engine and publishing, at 48 kHz stereo in 64- and 512-frame blocks.
namespace
{
using namespace tarv::bench;

struct ProcessorRig : ProcessorDriver
{
    explicit ProcessorRig (int blockSize) : ProcessorDriver (benchRate, 8, blockSize)
    {
        processor.setRateAndBufferSizeDetails (benchRate, blockSize);
        processor.prepareToPlay (benchRate, blockSize);
    }

    void play (double seconds) noexcept
    {
        for (int i = 0; i < static_cast<int> (seconds * benchRate) / feeder.size(); ++i)
            block();
    }
};

void timeBlocks (benchmark::State& state, ProcessorRig& rig)
{
    for (auto _ : state)
        rig.block();
    reportFrames (state, state.iterations() * rig.feeder.size(), benchRate);
}

void processBlockIdle (benchmark::State& state)
{
    ProcessorRig rig (static_cast<int> (state.range (0)));
    rig.play (2.0);
    timeBlocks (state, rig);
}

void processBlockEveryEffect (benchmark::State& state)
{
    ProcessorRig rig (static_cast<int> (state.range (0)));
    const auto s = everyEffect();
    rig.set ("cutoff", s.cutoffHz);
    rig.set ("resonance", s.resonance);
    for (const char* id : { "drive", "chorus", "phaser", "delay", "room" })
        rig.set (id, 1.0f);
    rig.set ("crush", s.crush);
    rig.set ("decay", s.decay * 100.0f);
    rig.play (2.0);
    rig.set ("capture", 1.0f); // off since the reset, so this press captures
    rig.play (0.5);
    if (rig.processor.publishedLoopMs() == 0.0f) // 0 while no loop plays
        state.SkipWithError ("no loop plays");
    timeBlocks (state, rig);
}
} // namespace

BENCHMARK (processBlockIdle)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
BENCHMARK (processBlockEveryEffect)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond)->Apply (asRatioFigure);
