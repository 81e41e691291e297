#include "FeedbackDelayNetworkRoom.h"
#include "EffectsDetail.h"
#include "Maths.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace tarv
{

using namespace effects_detail;

namespace
{
// The lines' clear follows the last line, which must be the longest.
constexpr bool lastLineIsLongest() noexcept
{
    constexpr double last = FeedbackDelayNetworkRoom::lineSeconds[FeedbackDelayNetworkRoom::numLines - 1];
    for (const double seconds : FeedbackDelayNetworkRoom::lineSeconds)
        if (seconds > last)
            return false;
    for (const double seconds : FeedbackDelayNetworkRoom::diffuserSeconds)
        if (seconds > last)
            return false;
    return true;
}
static_assert (lastLineIsLongest());
} // namespace

void FeedbackDelayNetworkRoom::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
    {
        lineLengths[j] = lineLength (sampleRate, lineSeconds[j], 1);
        delayLines[j].assign (lineLengths[j], 0.0f);
    }
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
    {
        diffuserLengths[k] = lineLength (sampleRate, diffuserSeconds[k], 1);
        diffuserLines[k].assign (diffuserLengths[k], 0.0f);
    }
    reset();
    lineClear.finish (longestLine());
}

void FeedbackDelayNetworkRoom::reset() noexcept
{
    // Every line reads and writes at its own position, which runs from 0
    // after a reset: it reads nothing above the mark.
    lineClear.restart();
    positions.fill (0);
    diffuserPos.fill (0);
    damping.fill (0.0f);
    gain.fill (0.7f);
    gainTarget.fill (0.7f);
    gainTargetsKnown = false; // the targets were set to 0.7 above
    dampingKnown = false;
}

bool FeedbackDelayNetworkRoom::setDecayTime (float roomTime) noexcept
{
    if (gainTargetsKnown && sameBits (roomTimeKey, roomTime))
        return false;

    const auto previous = gainTarget;
    // Each line's loop gain loses 60 dB over the room time (RT60).
    const double decaySamples = static_cast<double> (roomTime) * sampleRate;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        gainTarget[j] =
            static_cast<float> (maths::pow (0.001, static_cast<double> (delayLines[j].size()) / decaySamples));

    gainTargetsKnown = true;
    roomTimeKey = roomTime;
    return ! sameBits (previous, gainTarget);
}

bool FeedbackDelayNetworkRoom::glideGains (float coefficient) noexcept
{
    bool moved = false;
    for (std::size_t j = 0; j < gain.size(); ++j)
        moved |= glide (gain[j], gainTarget[j], coefficient);
    return moved;
}

float FeedbackDelayNetworkRoom::recomputeDamping (float tone) noexcept
{
    // Damping corner from 1000 Hz (tone 0) to 12000 Hz (tone 1).
    const double pole = maths::exp (-twoPi * 1000.0 * maths::pow (12.0, static_cast<double> (tone)) / sampleRate);
    dampingValue = static_cast<float> (1.0 - pole);
    dampingKnown = true;
    toneKey = tone;
    return dampingValue;
}

inline FeedbackDelayNetworkRoom::Slots FeedbackDelayNetworkRoom::slotsAtPositions() noexcept
{
    Slots slots;
    for (std::size_t k = 0; k < numDiffusers; ++k)
        slots.diffuser[k] = diffuserLines[k].data() + diffuserPos[k];
    for (std::size_t j = 0; j < numLines; ++j)
        slots.line[j] = delayLines[j].data() + positions[j];
    return slots;
}

inline FeedbackDelayNetworkRoom::Loop FeedbackDelayNetworkRoom::beginLoop (float tone) noexcept
{
    return { _mm_set1_ps (dampingCoefficient (tone)), _mm_loadu_ps (gain.data()), _mm_loadu_ps (gain.data() + 4),
             _mm_loadu_ps (damping.data()), _mm_loadu_ps (damping.data() + 4) };
}

inline void FeedbackDelayNetworkRoom::endLoop (const Loop& loop) noexcept
{
    _mm_storeu_ps (damping.data(), loop.low);
    _mm_storeu_ps (damping.data() + 4, loop.high);
}

// The eight lines' arithmetic runs four lanes to an SSE instruction, lines
// 0-3 in one register and 4-7 in the other; each lane gets the operations
// that line has always had (a - b as a + (-b), which IEEE arithmetic
// defines as the same).
inline std::array<float, 2> FeedbackDelayNetworkRoom::step (const Slots& slots, std::size_t t,
                                                            std::array<float, 2> frame, Loop& loop, float wet) noexcept
{
    // Input diffusion: two Schroeder allpasses in series per side.
    auto diffuse = [&slots, t] (std::size_t k, float in) noexcept
    {
        float& slot = slots.diffuser[k][t];
        const float out = slot - 0.65f * in;
        slot = in + 0.65f * out;
        return out;
    };
    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    const auto& line = slots.line;
    const __m128 readLow = _mm_setr_ps (line[0][t], line[1][t], line[2][t], line[3][t]);
    const __m128 readHigh = _mm_setr_ps (line[4][t], line[5][t], line[6][t], line[7][t]);
    const __m128 low = _mm_add_ps (loop.low, _mm_mul_ps (_mm_sub_ps (readLow, loop.low), loop.coefficient));
    const __m128 high = _mm_add_ps (loop.high, _mm_mul_ps (_mm_sub_ps (readHigh, loop.high), loop.coefficient));
    loop.low = low;
    loop.high = high;

    // wL = d0 + d2 - d4 + d6 and wR = d1 - d3 + d5 + d7, in lanes 0 and 1.
    const __m128 minusOdd = _mm_setr_ps (0.0f, -0.0f, 0.0f, -0.0f); // signs to flip, as bits
    const __m128 minusEven = _mm_setr_ps (-0.0f, 0.0f, -0.0f, 0.0f);
    const __m128 minusUpper = _mm_setr_ps (0.0f, 0.0f, -0.0f, -0.0f);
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
    auto spanTwo = [minusUpper] (__m128 h) noexcept
    { return _mm_add_ps (_mm_movelh_ps (h, h), _mm_xor_ps (_mm_movehl_ps (h, h), minusUpper)); };
    const __m128 halfLow = spanTwo (spanOne (low));
    const __m128 halfHigh = spanTwo (spanOne (high));
    const __m128 hLow = _mm_add_ps (halfLow, halfHigh);
    const __m128 hHigh = _mm_sub_ps (halfLow, halfHigh);

    // Injection (eL, eR, -eL, -eR) into both groups of four.
    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const __m128 injection = _mm_xor_ps (_mm_setr_ps (eL, eR, eL, eR), minusUpper);
    const __m128 scale = _mm_set1_ps (0.35355338f);
    alignas (16) std::array<float, numLines> written;
    _mm_store_ps (written.data(), _mm_add_ps (_mm_mul_ps (_mm_mul_ps (hLow, scale), loop.gainLow), injection));
    _mm_store_ps (written.data() + 4, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (hHigh, scale), loop.gainHigh), injection));
    for (std::size_t j = 0; j < numLines; ++j)
        line[j][t] = written[j];

    const float wL = _mm_cvtss_f32 (w);
    const float wR = _mm_cvtss_f32 (_mm_shuffle_ps (w, w, _MM_SHUFFLE (1, 1, 1, 1)));
    return { yL + 0.35f * wet * wL, yR + 0.35f * wet * wR };
}

std::array<float, 2> FeedbackDelayNetworkRoom::process (std::array<float, 2> frame, float tone, float wet) noexcept
{
    lineClear.beforeFrames (1, longestLine(), delayLines, diffuserLines);
    auto loop = beginLoop (tone);
    const auto out = step (slotsAtPositions(), 0, frame, loop, wet);
    endLoop (loop);
    for (std::size_t k = 0; k < numDiffusers; ++k)
        diffuserPos[k] = nextPosition (static_cast<std::size_t> (diffuserPos[k]), diffuserLengths[k]);
    for (std::size_t j = 0; j < numLines; ++j)
        positions[j] = nextPosition (static_cast<std::size_t> (positions[j]), lineLengths[j]);
    return out;
}

void FeedbackDelayNetworkRoom::process (std::array<float, 2>* frames, int numFrames, float tone, float wet) noexcept
{
    const auto count = static_cast<std::size_t> (numFrames);
    lineClear.beforeFrames (count, longestLine(), delayLines, diffuserLines);
    auto loop = beginLoop (tone);
    for (std::size_t done = 0; done < count;)
    {
        // A run of frames in which no position wraps: each frame reads and
        // writes every line at the slot the run starts at plus its index.
        std::size_t run = count - done;
        for (std::size_t k = 0; k < numDiffusers; ++k)
            run = std::min (run, diffuserLengths[k] - static_cast<std::size_t> (diffuserPos[k]));
        for (std::size_t j = 0; j < numLines; ++j)
            run = std::min (run, lineLengths[j] - static_cast<std::size_t> (positions[j]));

        const auto slots = slotsAtPositions();
        for (std::size_t t = 0; t < run; ++t)
        {
            const auto out = step (slots, t, frames[done + t], loop, wet);
            storeFrame (frames[done + t], out[0], out[1]);
        }

        for (std::size_t k = 0; k < numDiffusers; ++k)
            diffuserPos[k] = diffuserPos[k] + run == diffuserLengths[k] ? 0 : diffuserPos[k] + run;
        for (std::size_t j = 0; j < numLines; ++j)
            positions[j] = positions[j] + run == lineLengths[j] ? 0 : positions[j] + run;
        done += run;
    }
    endLoop (loop);
}

void FeedbackDelayNetworkRoom::skip (int numFrames) noexcept
{
    lineClear.beforeFrames (static_cast<std::size_t> (numFrames), longestLine(), delayLines, diffuserLines);
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        advancePosition (positions[j], lineLengths[j], numFrames);
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
        advancePosition (diffuserPos[k], diffuserLengths[k], numFrames);
}

std::array<float, FeedbackDelayNetworkRoom::numDiffusers> FeedbackDelayNetworkRoom::lastDiffuserWrites() const noexcept
{
    std::array<float, numDiffusers> written;
    for (std::size_t k = 0; k < diffuserLines.size(); ++k)
        written[k] =
            diffuserLines[k][previousPosition (static_cast<std::size_t> (diffuserPos[k]), diffuserLines[k].size())];
    return written;
}

FeedbackDelayNetworkRoom::PerLine FeedbackDelayNetworkRoom::lastLineWrites() const noexcept
{
    PerLine written;
    for (std::size_t j = 0; j < delayLines.size(); ++j)
        written[j] = delayLines[j][previousPosition (static_cast<std::size_t> (positions[j]), delayLines[j].size())];
    return written;
}

} // namespace tarv
