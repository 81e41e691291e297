/*
 * Renders the test signal, deals it out in blocks, converts frame counts into counters and fills
 * the scenario settings. A feeder only reads the programme and keeps a position in it: advance()
 * moves that position, and next() also copies the block out, so that in-place processing leaves
 * the source intact for the next lap.
 */
#include "AudioBenchmarks.h"

#include <algorithm>
#include <cmath>

namespace tarv::bench
{

Programme::Programme (double sampleRate, int seconds)
{
    const auto frames = static_cast<std::size_t> (sampleRate * seconds);
    const double beat = sampleRate * 0.5; // 120 BPM
    const double twoPi = 6.283185307179586;
    left.resize (frames);
    right.resize (frames);

    for (std::size_t n = 0; n < frames; ++n)
    {
        const double t = static_cast<double> (n) / sampleRate;
        const double sinceBeat = std::fmod (static_cast<double> (n), beat) / sampleRate;
        // sinceBeat restarts at 0 on each beat, where the sine is 0 too, so the hit begins without
        // a jump; 0.1 s later it has decayed to e^-5, under 1 %.
        const double hit = 0.7 * std::exp (-sinceBeat / 0.02) * std::sin (twoPi * 2000.0 * sinceBeat);
        left[n] = static_cast<float> (hit + 0.1 * std::sin (twoPi * 220.0 * t));
        right[n] = static_cast<float> (0.9 * hit + 0.1 * std::sin (twoPi * 221.5 * t));
    }
}

// Holds the programme by reference, so the programme must outlive the feeder.
BlockFeeder::BlockFeeder (const Programme& source, int size)
    : programme (source),
      blockSize (size),
      leftBlock (static_cast<std::size_t> (size)),
      rightBlock (static_cast<std::size_t> (size))
{
}

void BlockFeeder::advance() noexcept
{
    const auto count = static_cast<std::size_t> (blockSize);
    // A remainder shorter than a block is skipped. With 384000 frames and blocks of 512, the last
    // block starts at 383488 and still fits; the one after wraps to 0.
    if (following + count > programme.left.size())
        following = 0;
    current = following;
    following += count;
}

void BlockFeeder::next() noexcept
{
    advance();
    const auto count = static_cast<std::size_t> (blockSize);
    std::copy_n (programmeLeft(), count, leftBlock.begin());
    std::copy_n (programmeRight(), count, rightBlock.begin());
}

void reportFrames (benchmark::State& state, std::int64_t frames, double sampleRate)
{
    const auto total = static_cast<double> (frames);
    // An inverted rate is CPU seconds per frame; the console shows it in ns.
    state.counters["cpu_per_frame"] =
        benchmark::Counter (total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per CPU second.
    state.counters["realtime_x"] = benchmark::Counter (total / sampleRate, benchmark::Counter::kIsRate);
}

Settings effectsIdle()
{
    Settings s;
    s.manualMode = true;
    return s;
}

Settings everyEffect()
{
    Settings s = effectsIdle();
    s.cutoffHz = 2000.0f; // a low-pass that works, not the open 20 kHz wire
    s.resonance = 0.5f;
    s.drive = s.chorus = s.phaser = s.delay = s.roomMix = 1.0f;
    s.crush = 0.5f;
    s.decay = 0.7f;
    return s;
}

Settings tailsOnly()
{
    Settings s = effectsIdle();
    s.delay = s.roomMix = 1.0f;
    s.roomTime = 3.0f;
    return s;
}

} // namespace tarv::bench
