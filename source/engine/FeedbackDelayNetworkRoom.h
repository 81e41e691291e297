#pragma once

#include "EffectsDetail.h"
#include "LazyLineClear.h"

#include <array>
#include <cstdint>
#include <vector>

#include <xmmintrin.h>

namespace tarv
{

/** The room: per side two Schroeder allpasses in series diffuse the input,
    which is injected into an eight-line feedback delay network with a
    Hadamard matrix. Each line's loop has a one-pole low-pass (the room
    tone, 1000..12000 Hz) and a gain that loses 60 dB over the room time
    (RT60); the gains glide with the chain's other controls. */
class FeedbackDelayNetworkRoom
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    /** Line lengths in seconds; each line holds floor(rate * t) + 1 samples. */
    static constexpr std::array<double, numLines> lineSeconds { 0.0311, 0.0373, 0.0419, 0.0437,
                                                                0.0479, 0.0533, 0.0593, 0.0677 };
    static constexpr std::array<double, numDiffusers> diffuserSeconds { 0.0047, 0.0073, 0.0113, 0.0179 };

    using Lines = std::array<std::vector<float>, numLines>;
    using DiffuserLines = std::array<std::vector<float>, numDiffusers>;
    using PerLine = std::array<float, numLines>;
    /** The one-pole low-pass state of each line's loop. */
    using State = PerLine;

    void prepare (double newSampleRate);

    /** Clears the lines (a stretch at a time as they run) and the states;
        every gain and its target back to 0.7. */
    void reset() noexcept;

    /** Takes the block's room time (seconds); reports whether a gain
        target changed its bits. */
    bool setDecayTime (float roomTime) noexcept;

    /** One frame's glide of the loop gains; reports whether one moved. */
    bool glideGains (float coefficient) noexcept;

    /** A run of stereo frames in place, as that many frames one after the
        other: wet in 0..1, tone in 0..1. */
    void process (std::array<float, 2>* frames, int numFrames, float tone, float wet) noexcept;

    /** One stereo frame. It goes in and out by value, in registers: the
        compiler keeps this call out of line, and a frame stored as two
        floats and reloaded as one pair would stall on the failed store
        forwarding. */
    std::array<float, 2> process (std::array<float, 2> frame, float tone, float wet) noexcept;

    /** Moves every position as numFrames calls of process() would. */
    void skip (int numFrames) noexcept;

    /** What the last process() wrote into each diffuser and each line. */
    std::array<float, numDiffusers> lastDiffuserWrites() const noexcept;
    PerLine lastLineWrites() const noexcept;

    const State& state() const noexcept { return damping; }
    void restore (const State& saved) noexcept { damping = saved; }

    /** The lines as they are stored; slots from zeroedUpTo() on still
        wait for the clear after the last reset and read as +0. */
    const Lines& lines() const noexcept { return delayLines; }
    std::size_t zeroedUpTo() const noexcept { return lineClear.zeroedUpTo(); }
    const DiffuserLines& diffusers() const noexcept { return diffuserLines; }
    const std::array<std::uint64_t, numLines>& linePositions() const noexcept { return positions; }
    const std::array<std::uint64_t, numDiffusers>& diffuserPositions() const noexcept { return diffuserPos; }
    const PerLine& gains() const noexcept { return gain; }
    const PerLine& gainTargets() const noexcept { return gainTarget; }

    /** Test set-up: jump the gains to their targets; put a sample in a line. */
    void settleGains() noexcept { gain = gainTarget; }
    void writeSample (std::size_t line, std::size_t slot, float value) noexcept
    {
        lineClear.zeroAll (longestLine(), delayLines, diffuserLines);
        delayLines[line][slot] = value;
    }

private:
    float dampingCoefficient (float tone) noexcept
    {
        return dampingKnown && effects_detail::sameBits (toneKey, tone) ? dampingValue : recomputeDamping (tone);
    }
    // Out of line: only a change of tone calls it, and inlined into the
    // frame's set-up its exp and pow would crowd out the frame's own work.
    [[gnu::noinline]] float recomputeDamping (float tone) noexcept;

    /** Where a frame reads and writes each line: the slots of the first
        frame of a run in which no position wraps. */
    struct Slots
    {
        std::array<float*, numDiffusers> diffuser;
        std::array<float*, numLines> line;
    };
    Slots slotsAtPositions() noexcept;

    /** What stays in registers over a run: the damping coefficient, the
        gains and the damping states, lines 0-3 and 4-7 four to a register. */
    struct Loop
    {
        __m128 coefficient, gainLow, gainHigh, low, high;
    };
    Loop beginLoop (float tone) noexcept;
    void endLoop (const Loop& loop) noexcept;

    /** The frame t frames into the run at slots. */
    static std::array<float, 2> step (const Slots& slots, std::size_t t, std::array<float, 2> frame, Loop& loop,
                                      float wet) noexcept;
    std::size_t longestLine() const noexcept { return lineLengths[numLines - 1]; }

    double sampleRate = 48000.0;
    Lines delayLines;
    DiffuserLines diffuserLines;
    // The lines' sizes as prepare() made them, read every frame.
    std::array<std::size_t, numLines> lineLengths {};
    std::array<std::size_t, numDiffusers> diffuserLengths {};
    std::array<std::uint64_t, numLines> positions {};
    std::array<std::uint64_t, numDiffusers> diffuserPos {};
    State damping {};
    PerLine gain {};
    PerLine gainTarget {};

    // Pure functions of the tone and the room time, remembered with their
    // bits: only a change costs an exp and a pow, or eight pows.
    bool dampingKnown = false;
    float toneKey = 0.0f, dampingValue = 0.0f;
    bool gainTargetsKnown = false;
    float roomTimeKey = 0.0f;

    LazyLineClear lineClear;
};

} // namespace tarv
