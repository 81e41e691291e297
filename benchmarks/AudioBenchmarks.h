#pragma once

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Shared pieces of the audio benchmarks: the programme material every
// benchmark plays, a block feeder, the per-frame counters and the settings
// of the scenarios, so that TARV and the peer chain see the same input.
namespace tarv::bench
{

constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512; // frames per block unless a benchmark says otherwise

/** Eight seconds of stereo material at 120 BPM: a decaying 2 kHz hit on
    every beat over a quiet detuned pad, left and right slightly apart. */
struct Programme
{
    explicit Programme (double sampleRate, int seconds = 8);

    std::vector<float> left, right;
};

/** Hands out the programme block by block, looping through it, the way a
    host hands a plug-in consecutive blocks of a track: in place in the
    programme, or copied into a stereo block of the feeder's own. */
class BlockFeeder
{
public:
    BlockFeeder (const Programme& source, int blockSize);

    /** Moves on to the programme's next block, from its start again at its end. */
    void advance() noexcept;

    /** advance(), then copies the block into left() and right(). */
    void next() noexcept;

    int size() const noexcept { return blockSize; }

    /** The current block inside the programme, for a driver that copies it
        into a host's buffer itself. */
    const float* programmeLeft() const noexcept { return programme.left.data() + current; }
    const float* programmeRight() const noexcept { return programme.right.data() + current; }

    float* left() noexcept { return leftBlock.data(); }
    float* right() noexcept { return rightBlock.data(); }

private:
    const Programme& programme;
    int blockSize;
    std::size_t current = 0, following = 0; // where the current and the following block start
    std::vector<float> leftBlock, rightBlock;
};

/** For the benchmarks behind the summary's per-frame ratios: fifteen
    repetitions of 0.1 s instead of the run's five longer ones. Interleaved
    with the other benchmarks' repetitions, they spread a shared machine's
    slow spells over every figure instead of letting one land on a few. */
inline void asRatioFigure (benchmark::internal::Benchmark* b) { b->Repetitions (15)->MinTime (0.1); }

/** CPU time per frame and the real-time factor (seconds of audio per CPU
    second), both from the CPU time the benchmark measured. */
void reportFrames (benchmark::State& state, std::int64_t frames, double sampleRate);

/** The settings of the scenarios, as the block driver would fill them. */
Settings effectsIdle();
Settings everyEffect(); // every effect at 100 %, crush at 50 %
Settings tailsOnly();   // delay and room at 100 %, the rest idle

} // namespace tarv::bench
