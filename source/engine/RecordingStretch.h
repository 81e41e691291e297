#pragma once

#include "EngineBlockConstants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The recorder's inner loops: a stretch of frames into the rings, each
// frame's energy term added to the running sum one after another. Four
// frames share each load, store and product; only the sum, whose bits
// depend on its order, goes frame by frame.
namespace tarv::detail
{

/** One frame's share of its energy frame's sum: (L*L + R*R) / 2 in double. */
inline double energyTerm (float left, float right) noexcept
{
    const double l = left;
    const double r = right;
    return (l * l + r * r) * 0.5;
}

/** One output sample: the dry input and the wet chain crossfaded, then the output gain. */
inline float mixedOutput (float dry, float wetSample, float wet, float gain) noexcept
{
    return ((1.0f - wet) * dry + wet * wetSample) * gain;
}

/** The output while no loop plays and the DC blocker's output stands
    still: mixedOutput() of each input with that standing output. */
struct PassThroughMix
{
    std::array<float, 2> wetFrame {};
    float wet = 0.0f;
    float gain = 1.0f;
};

#if defined(__SSE2__)
/** Adds the energy terms of four frames to the low lane of sum, in frame order. */
inline __m128d addEnergyTerms (__m128d sum, __m128 left, __m128 right) noexcept
{
    const __m128d half = _mm_set1_pd (0.5);
    const auto terms = [half] (__m128 l, __m128 r)
    {
        const __m128d dl = _mm_cvtps_pd (l);
        const __m128d dr = _mm_cvtps_pd (r);
        return _mm_mul_pd (_mm_add_pd (_mm_mul_pd (dl, dl), _mm_mul_pd (dr, dr)), half);
    };
    const __m128d first = terms (left, right);
    const __m128d second = terms (_mm_movehl_ps (left, left), _mm_movehl_ps (right, right));
    sum = _mm_add_sd (sum, first);
    sum = _mm_add_sd (sum, _mm_unpackhi_pd (first, first));
    sum = _mm_add_sd (sum, second);
    return _mm_add_sd (sum, _mm_unpackhi_pd (second, second));
}

/** usableOrZero() of four samples. */
inline __m128 usableOrZero (__m128 samples) noexcept
{
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), samples);
    return _mm_and_ps (samples, _mm_cmple_ps (magnitude, _mm_set1_ps (1.0e30f)));
}
#endif

/** Copies numFrames usable frames into the ring slots and returns sum
    with their energy terms added. */
inline double recordStretch (const float* inLeft, const float* inRight, float* ringLeft, float* ringRight,
                             int numFrames, double sum) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    __m128d total = _mm_set_sd (sum);
    for (; k + 4 <= numFrames; k += 4)
    {
        const __m128 l = _mm_loadu_ps (inLeft + k);
        const __m128 r = _mm_loadu_ps (inRight + k);
        _mm_storeu_ps (ringLeft + k, l);
        _mm_storeu_ps (ringRight + k, r);
        total = addEnergyTerms (total, l, r);
    }
    sum = _mm_cvtsd_f64 (total);
#endif
    for (; k < numFrames; ++k)
    {
        ringLeft[k] = inLeft[k];
        ringRight[k] = inRight[k];
        sum += energyTerm (inLeft[k], inRight[k]);
    }
    return sum;
}

/** recordStretch() of the usable host input, with the pass-through mix
    written over it. left and right may be the same buffer: each frame's
    inputs are read before its outputs are written, left first. */
inline double passAndRecordStretch (float* left, float* right, float* ringLeft, float* ringRight, int numFrames,
                                    double sum, const PassThroughMix& mix) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128 dryShare = _mm_set1_ps (1.0f - mix.wet);
    const __m128 wetLeft = _mm_set1_ps (mix.wet * mix.wetFrame[0]);
    const __m128 wetRight = _mm_set1_ps (mix.wet * mix.wetFrame[1]);
    const __m128 gain = _mm_set1_ps (mix.gain);
    __m128d total = _mm_set_sd (sum);
    for (; k + 4 <= numFrames; k += 4)
    {
        const __m128 l = usableOrZero (_mm_loadu_ps (left + k));
        const __m128 r = usableOrZero (_mm_loadu_ps (right + k));
        _mm_storeu_ps (ringLeft + k, l);
        _mm_storeu_ps (ringRight + k, r);
        total = addEnergyTerms (total, l, r);
        _mm_storeu_ps (left + k, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (dryShare, l), wetLeft), gain));
        _mm_storeu_ps (right + k, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (dryShare, r), wetRight), gain));
    }
    sum = _mm_cvtsd_f64 (total);
#endif
    for (; k < numFrames; ++k)
    {
        const float l = usableOrZero (left[k]);
        const float r = usableOrZero (right[k]);
        ringLeft[k] = l;
        ringRight[k] = r;
        sum += energyTerm (l, r);
        left[k] = mixedOutput (l, mix.wetFrame[0], mix.wet, mix.gain);
        right[k] = mixedOutput (r, mix.wetFrame[1], mix.wet, mix.gain);
    }
    return sum;
}

} // namespace tarv::detail
