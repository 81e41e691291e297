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
        diffuserPos[k] = effects_detail::nextPosition (pos, diffuserLengths[k]);
        return out;
    };

    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    const float b = dampingCoefficient (tone);

    // The eight lines' arithmetic runs four lanes to an SSE instruction,
    // lines 0-3 in one register and 4-7 in the other; each lane gets the
    // operations that line has always had (a - b as a + (-b), which IEEE
    // arithmetic defines as the same).
    std::array<float*, numLines> slot;
    for (std::size_t j = 0; j < numLines; ++j)
        slot[j] = delayLines[j].data() + positions[j];
    const __m128 readLow = _mm_setr_ps (*slot[0], *slot[1], *slot[2], *slot[3]);
    const __m128 readHigh = _mm_setr_ps (*slot[4], *slot[5], *slot[6], *slot[7]);

    const __m128 coefficient = _mm_set1_ps (b);
    __m128 low = _mm_loadu_ps (damping.data());
    __m128 high = _mm_loadu_ps (damping.data() + 4);
    low = _mm_add_ps (low, _mm_mul_ps (_mm_sub_ps (readLow, low), coefficient));
    high = _mm_add_ps (high, _mm_mul_ps (_mm_sub_ps (readHigh, high), coefficient));
    _mm_storeu_ps (damping.data(), low);
    _mm_storeu_ps (damping.data() + 4, high);

    // wL = d0 + d2 - d4 + d6 and wR = d1 - d3 + d5 + d7, in lanes 0 and 1.
    const __m128 minusOdd = _mm_setr_ps (0.0f, -0.0f, 0.0f, -0.0f); // signs to flip, as bits
    const __m128 minusEven = _mm_setr_ps (-0.0f, 0.0f, -0.0f, 0.0f);
    __m128 w = _mm_add_ps (low, _mm_xor_ps (_mm_movehl_ps (low, low), minusOdd));
    w = _mm_add_ps (w, _mm_xor_ps (high, minusEven));
    w = _mm_add_ps (w, _mm_movehl_ps (high, high));

    // Feedback matrix: unnormalised Hadamard (Sylvester order) by a fast
    // Walsh-Hadamard transform in three passes of spans 1, 2 and 4, each
    // butterfly (a, b) -> (a + b, a - b); scaled by 1/sqrt(8) below.
    auto spanOne = [minusOdd] (__m128 h) noexcept
    {
        return _mm_add_ps (_mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 2, 0, 0)),
                           _mm_xor_ps (_mm_shuffle_ps (h, h, _MM_SHUFFLE (3, 3, 1, 1)), minusOdd));
    };
    auto spanTwo = [] (__m128 h) noexcept
    {
        const __m128 minusUpper = _mm_setr_ps (0.0f, 0.0f, -0.0f, -0.0f);
        return _mm_add_ps (_mm_movelh_ps (h, h), _mm_xor_ps (_mm_movehl_ps (h, h), minusUpper));
    };
    const __m128 halfLow = spanTwo (spanOne (low));
    const __m128 halfHigh = spanTwo (spanOne (high));
    const __m128 hLow = _mm_add_ps (halfLow, halfHigh);
    const __m128 hHigh = _mm_sub_ps (halfLow, halfHigh);

    // Injection (eL, eR, -eL, -eR) into both groups of four.
    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const __m128 injection = _mm_xor_ps (_mm_setr_ps (eL, eR, eL, eR), _mm_setr_ps (0.0f, 0.0f, -0.0f, -0.0f));
    const __m128 scale = _mm_set1_ps (0.35355338f);
    alignas (16) std::array<float, numLines> written;
    _mm_store_ps (written.data(),
                  _mm_add_ps (_mm_mul_ps (_mm_mul_ps (hLow, scale), _mm_loadu_ps (gain.data())), injection));
    _mm_store_ps (written.data() + 4,
                  _mm_add_ps (_mm_mul_ps (_mm_mul_ps (hHigh, scale), _mm_loadu_ps (gain.data() + 4)), injection));

    for (std::size_t j = 0; j < numLines; ++j)
    {
        *slot[j] = written[j];
        positions[j] = effects_detail::nextPosition (static_cast<std::size_t> (positions[j]), lineLengths[j]);
    }

    const float wL = _mm_cvtss_f32 (w);
    const float wR = _mm_cvtss_f32 (_mm_shuffle_ps (w, w, _MM_SHUFFLE (1, 1, 1, 1)));
    return { yL + 0.35f * wet * wL, yR + 0.35f * wet * wR };
}

} // namespace tarv
