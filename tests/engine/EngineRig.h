#pragma once

#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tarv::test
{

constexpr double rate = 48000.0;
constexpr int beat = 24000; // one beat at 120 BPM and 48 kHz (500 ms)
constexpr int ms = 48;      // one millisecond at 48 kHz
constexpr int fiveMs = 240; // the gate, smoothing and crossfade time at 48 kHz
constexpr double twoPi = 6.283185307179586;

/** A test signal: the input value at a sample index counted from the start of
    the rig's run. */
using Signal = std::function<float (long)>;

inline Signal silence()
{
    return [] (long) { return 0.0f; };
}

inline Signal constant (float value)
{
    return [value] (long) { return value; };
}

inline Signal sine (double hz, float amplitude)
{
    return [=] (long n)
    { return amplitude * static_cast<float> (std::sin (twoPi * hz * static_cast<double> (n) / rate)); };
}

/** A single-sample click at the given index. */
inline Signal click (long at, float amplitude)
{
    return [=] (long n) { return n == at ? amplitude : 0.0f; };
}

/** A drum-like hit: a 2 kHz tone with an instant attack and a 20 ms decay. */
inline Signal hit (long at, float amplitude)
{
    return [=] (long n)
    {
        if (n < at)
            return 0.0f;
        const double t = static_cast<double> (n - at) / rate;
        return amplitude * static_cast<float> (std::exp (-t / 0.02) * std::sin (twoPi * 2000.0 * t + 0.5));
    };
}

inline Signal sum (std::vector<Signal> parts)
{
    return [parts] (long n)
    {
        float value = 0.0f;
        for (const auto& part : parts)
            value += part (n);
        return value;
    };
}

struct Output
{
    std::vector<float> left, right;
};

/** A prepared engine, its settings, and a clock of samples fed so far. The
    settings start as the block driver's defaults would give them: one-beat
    loop, 1/16-beat minimum, 120 BPM, manual mode, effects at rest. */
class EngineRig
{
public:
    explicit EngineRig (double sampleRate = rate)
    {
        engine.prepare (sampleRate);
        settings.manualMode = true;
    }

    /** Feeds n samples of the signals (left, and right if given) in blocks of
        blockSize and returns what the engine wrote. */
    Output run (int n, const Signal& left, const Signal& right = {}, int blockSize = 512)
    {
        Output out;
        out.left.resize (static_cast<std::size_t> (n));
        out.right.resize (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            out.left[static_cast<std::size_t> (i)] = left (elapsed + i);
            out.right[static_cast<std::size_t> (i)] = right ? right (elapsed + i) : left (elapsed + i);
        }

        for (int done = 0; done < n;)
        {
            const int count = std::min (blockSize, n - done);
            engine.process (out.left.data() + done, out.right.data() + done, count, settings);
            done += count;
        }
        elapsed += n;
        return out;
    }

    /** Runs one block with no samples: the block logic only. */
    void emptyBlock()
    {
        float unused = 0.0f;
        engine.process (&unused, &unused, 0, settings);
    }

    /** Runs n single-sample blocks and calls watch after each with the
        play position the frame started at. */
    void runWatching (int n, const Signal& input, const std::function<void (int position, float outLeft)>& watch)
    {
        for (int i = 0; i < n; ++i)
        {
            const int position = engine.state().playPosition;
            const auto out = run (1, input);
            watch (position, out.left[0]);
        }
    }

    /** Presses capture for the next block. */
    void capture()
    {
        settings.capture = true;
        emptyBlock();
    }

    Engine engine;
    Settings settings;
    long elapsed = 0;
};

} // namespace tarv::test
