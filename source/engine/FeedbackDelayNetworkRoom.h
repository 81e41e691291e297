#pragma once

#include "EffectsDetail.h"
#include "LazyLineClear.h"

#include <array>
#include <cstdint>
#include <vector>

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

    /** One stereo frame: wet in 0..1, tone in 0..1. The frame goes in and
        out by value, in registers: the compiler keeps this call out of
        line, and a frame stored as two floats and reloaded as one pair
        would stall on the failed store forwarding. */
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
    float recomputeDamping (float tone) noexcept;
    std::size_t longestLine() const noexcept { return delayLines[numLines - 1].size(); }

    double sampleRate = 48000.0;
    Lines delayLines;
    DiffuserLines diffuserLines;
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

inline std::array<float, 2> FeedbackDelayNetworkRoom::process (std::array<float, 2> frame, float tone,
                                                               float wet) noexcept
{
    lineClear.beforeFrames (1, longestLine(), delayLines, diffuserLines);

    // Input diffusion: two Schroeder allpasses in series per side.
    auto diffuse = [this] (std::size_t k, float in) noexcept
    {
        float* line = diffuserLines[k].data();
        const auto pos = static_cast<std::size_t> (diffuserPos[k]);
        const float out = line[pos] - 0.65f * in;
        line[pos] = in + 0.65f * out;
        diffuserPos[k] = effects_detail::nextPosition (pos, diffuserLines[k].size());
        return out;
    };

    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    const float b = dampingCoefficient (tone);

    std::array<float, numLines> d;
    for (std::size_t j = 0; j < numLines; ++j)
    {
        const float r = delayLines[j][static_cast<std::size_t> (positions[j])];
        damping[j] = damping[j] + (r - damping[j]) * b;
        d[j] = damping[j];
    }

    const float wL = d[0] + d[2] - d[4] + d[6];
    const float wR = d[1] - d[3] + d[5] + d[7];

    // Feedback matrix: unnormalised Hadamard (Sylvester order) by a fast
    // Walsh-Hadamard transform in three passes of spans 1, 2 and 4, each
    // butterfly (a, b) -> (a + b, a - b); scaled by 1/sqrt(8) below.
    auto h = d;
    auto butterfly = [&h] (std::size_t first, std::size_t second) noexcept
    {
        const float p = h[first];
        const float q = h[second];
        h[first] = p + q;
        h[second] = p - q;
    };
    butterfly (0, 1), butterfly (2, 3), butterfly (4, 5), butterfly (6, 7);
    butterfly (0, 2), butterfly (1, 3), butterfly (4, 6), butterfly (5, 7);
    butterfly (0, 4), butterfly (1, 5), butterfly (2, 6), butterfly (3, 7);

    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const std::array<float, numLines> injection { eL, eR, -eL, -eR, eL, eR, -eL, -eR };

    for (std::size_t j = 0; j < numLines; ++j)
    {
        const auto pos = static_cast<std::size_t> (positions[j]);
        delayLines[j][pos] = h[j] * 0.35355338f * gain[j] + injection[j];
        positions[j] = effects_detail::nextPosition (pos, delayLines[j].size());
    }

    return { yL + 0.35f * wet * wL, yR + 0.35f * wet * wR };
}

} // namespace tarv
