#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** The one home of every transcendental function that the audio path uses:
    the engine, the effects chain, the block driver and the parameters'
    conversions call these and never the C library's versions.

    Each is written here in plain double operations (range reduction and a
    polynomial), so it gives the same bits with every compiler and C library
    that keeps IEEE double arithmetic as written: the build keeps
    -ffp-contract=off and no fast-math, and nothing depends on the CPU found
    at run time. The float functions are the double ones rounded once to
    float.

    Largest error against a long double reference, in ulp of the result
    type (tarv-maths-sweep in tests/engine/maths, --exhaustive: every float
    of a float function's range, 2^26 samples of a double one's):

    | function | inputs                                      | largest error |
    |----------|---------------------------------------------|---------------|
    | tanhf    | every float                                 | 0.500         |
    | expf     | [-400, 0], the repeat envelope              | 0.500         |
    | powf     | 2^[4, 16], 10^[-5, 0.3]: crush and gain     | 0.500         |
    | logf     | (0, 1], the skewed parameters' proportions  | 0.500         |
    | sin, cos | 2 pi [0, 1.25) (the oscillator), +-2^20     | 0.79          |
    | tan      | [1e-5, 0.45 pi], the filter and the phaser  | 2.22          |
    | exp      | [-10, 0], the room and the glides           | 0.89          |
    | log      | [1, 2^24], the loop's progress              | 0.54          |
    | pow      | 12^[0, 1], 0.001^[0, 0.25], r^[0, 1]        | 0.92          |
    | pow      | [2^-20, 2^20]^[-30, 30]                     | 1.24          |

    The choice, by measurement (benchmarks/MathsBenchmark.cpp, ns per value
    with the argument changing on every call, on a busy 15-core machine):

    | function | C library | these | SLEEF cinz u10 scalar | SLEEF cinz SSE2, one call |
    |----------|-----------|-------|-----------------------|---------------------------|
    | sin      | 13.6      | 8.2   | 26.0                  | 8.0 (2 lanes, u35)        |
    | tan      | 17.5      | 12.3  | 42.6                  | 12.7 (2 lanes, u35)       |
    | tanhf    | 19.7      | 14.6  | 52.1                  | 13.0 (4 lanes, u35)       |
    | exp      | 7.8       | 8.5   | 14.4                  | 10.3 (2 lanes, u10)       |
    | pow 12^t | 19.3      | 17.4  |                       |                           |

    SLEEF's deterministic scalar forms cost two to four times the C
    library's; its SSE2 forms match these per call, but the chain fills
    only two lanes at a time, which the side-by-side forms below do as
    well, with the scalar functions' bits and nothing to build for Windows.
*/
// The functions compare with zero, one and themselves exactly, on purpose.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
#endif

// The kernels and the side-by-side forms are inlined into their callers,
// where their work overlaps with the code around them; a call would also
// make the caller save every live SSE register around it.
#if defined(__GNUC__) || defined(__clang__)
#define TARV_MATHS_INLINE [[gnu::always_inline]] inline
#else
#define TARV_MATHS_INLINE inline
#endif

namespace tarv::maths
{
namespace detail
{
constexpr double infinity = std::numeric_limits<double>::infinity();

inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline double fromBits (std::uint64_t bits) noexcept
{
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** x rounded to the nearest integer (ties to even), for |x| < 2^51. */
inline double roundToInteger (double x) noexcept
{
    constexpr double shifter = 0x1.8p52;
    return (x + shifter) - shifter;
}

/** 2^n for -1022 <= n <= 1023. */
inline double powerOfTwo (int n) noexcept { return fromBits (static_cast<std::uint64_t> (n + 1023) << 52); }

/** The constants of a kernel for lane type T, read as k[i] from the
    kernel's table of scalars. Scalar code gets the scalars themselves;
    the two-lane forms (below) read them as pairs. */
template <typename T, const auto& scalars>
struct Constants
{
    constexpr double operator[] (std::size_t i) const noexcept { return scalars[i]; }
};

/** A value as an unevaluated sum hi + lo, |lo| well below ulp (hi). */
struct DoubleDouble
{
    double hi, lo;
};

/** Exact a + b for |a| >= |b| (or a == 0). */
inline DoubleDouble quickTwoSum (double a, double b) noexcept
{
    const double sum = a + b;
    return { sum, b - (sum - a) };
}

/** Exact a * b without a fused multiply-add (Dekker), for |a|, |b| < 2^995. */
inline DoubleDouble twoProduct (double a, double b) noexcept
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double ca = splitter * a, cb = splitter * b;
    const double aHi = ca - (ca - a), aLo = a - aHi;
    const double bHi = cb - (cb - b), bLo = b - bHi;
    const double product = a * b;
    return { product, ((aHi * bHi - product) + aHi * bLo + aLo * bHi) + aLo * bLo };
}

// ln 2 in two parts; the first has 32 significant bits, so k * ln2Hi is
// exact for every exponent k of a double.
constexpr double ln2Hi = 0x1.62e42feep-1;
constexpr double ln2Lo = 0x1.a39ef35793c76p-33;
constexpr double invLn2 = 0x1.71547652b82fep0;

/** e^(hi + lo - k ln 2) for k = hi / ln 2 rounded, the reduction carried in
    two parts and e^r from a Remez rational form (the classic one of fdlibm). */
inline constexpr double expConstants[] = { ln2Hi,
                                           ln2Lo,
                                           0x1.555555555553ep-3,
                                           -0x1.6c16c16bebd93p-9,
                                           0x1.1566aaf25de2cp-14,
                                           -0x1.bbd41c5d26bf1p-20,
                                           0x1.6376972bea4d0p-25,
                                           1.0,
                                           2.0 };

template <typename T>
TARV_MATHS_INLINE T expOfReduced (T hi, T lo, T k) noexcept
{
    const Constants<T, expConstants> e;
    const auto p1 = e[2], p2 = e[3], p3 = e[4], p4 = e[5], p5 = e[6], one = e[7], two = e[8];
    const T reducedHi = hi - k * e[0]; // exact
    const T reducedLo = k * e[1] - lo;
    const T r = reducedHi - reducedLo;

    const T t = r * r;
    const T c = r - t * (p1 + t * (p2 + t * (p3 + t * (p4 + t * p5))));
    return one - ((reducedLo - (r * c) / (two - c)) - reducedHi);
}

/** e^(hi + lo) for |lo| <= ulp (hi) / 2, within 1 ulp. */
inline double expOfSum (double hi, double lo) noexcept
{
    if (! (hi < 709.782712893384)) // also NaN
        return hi != hi ? hi : infinity;
    if (hi < -745.1332191019412)
        return 0.0;

    const double k = roundToInteger (hi * invLn2);
    const double y = expOfReduced (hi, lo, k);

    const int n = static_cast<int> (k);
    if (n >= -1021 && n <= 1023)
        return y * powerOfTwo (n);
    return n > 0 ? y * 2.0 * powerOfTwo (n - 1) : y * powerOfTwo (n + 1000) * powerOfTwo (-1000);
}

/** ln x as hi + lo, good to about 2^-62 relative, for finite x > 0:
        x = m 2^k with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh (s) with
        s = (m - 1) / (m + 1) carried in two parts, and the atanh series'
        tail in double. */
inline DoubleDouble logOfPositive (double x) noexcept
{
    int k = 0;
    if (x < 0x1p-1022)
    {
        x *= 0x1p54;
        k = -54;
    }
    const std::uint64_t bits = bitsOf (x);
    k += static_cast<int> (bits >> 52) - 1023;
    double m = fromBits ((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (m > 0x1.6a09e667f3bcdp0)
    {
        m *= 0.5;
        k += 1;
    }

    const double f = m - 1.0; // exact
    const double denominator = 2.0 + f;
    const double sHi = f / denominator;
    // s - sHi = (f - sHi (2 + f)) / (2 + f), with sHi * f taken exactly.
    const auto sf = twoProduct (sHi, f);
    const double sLo = (((f - 2.0 * sHi) - sf.hi) - sf.lo) / denominator;

    // 2 atanh s = 2s + s z (2/3 + 2/5 z + 2/7 z^2 + ...), z = s^2 <= 0.0295.
    constexpr double series[] = { 2.0 / 3.0,  2.0 / 5.0,  2.0 / 7.0,  2.0 / 9.0,  2.0 / 11.0,
                                  2.0 / 13.0, 2.0 / 15.0, 2.0 / 17.0, 2.0 / 19.0, 2.0 / 21.0 };
    const double z = sHi * sHi;
    double sum = series[9];
    for (int i = 8; i >= 0; --i)
        sum = series[i] + z * sum;
    const double tail = sHi * z * sum;

    const double kd = static_cast<double> (k);
    const auto head = quickTwoSum (kd * ln2Hi, 2.0 * sHi);
    return quickTwoSum (head.hi, head.lo + (kd * ln2Lo + (2.0 * sLo + tail)));
}

// pi / 2 in three parts of 33 bits each plus a tail (fdlibm's values).
constexpr double invPio2 = 0x1.45f306dc9c883p-1;
constexpr double pio2_1 = 0x1.921fb544p0, pio2_1t = 0x1.0b4611a626331p-34;
constexpr double pio2_2 = 0x1.0b4611a6p-34, pio2_2t = 0x1.3198a2e037073p-69;
constexpr double pio2_3 = 0x1.3198a2ep-69, pio2_3t = 0x1.b839a252049c1p-104;

/** x - n pi/2 as hi + lo with n its quadrant, for finite x. Exact to
        about 2^-118 relative (or better) for |x| < 2^20 pi/2; beyond that
        deterministic but coarser, which no audio path reaches. */
struct Reduced
{
    double hi, lo;
    int quadrant;
};

inline int exponentOf (double x) noexcept { return static_cast<int> ((bitsOf (x) >> 52) & 0x7ff); }

inline Reduced reduceByHalfPi (double x) noexcept
{
    const double n = roundToInteger (x * invPio2);
    double r = x - n * pio2_1;
    double w = n * pio2_1t;
    double hi = r - w;
    const int exponent = exponentOf (x);
    if (exponent - exponentOf (hi) > 16)
    {
        const double t = r;
        w = n * pio2_2;
        r = t - w;
        w = n * pio2_2t - ((t - r) - w);
        hi = r - w;
        if (exponent - exponentOf (hi) > 49)
        {
            const double u = r;
            w = n * pio2_3;
            r = u - w;
            w = n * pio2_3t - ((u - r) - w);
            hi = r - w;
        }
    }
    const double lo = (r - hi) - w;
    // Every double from 2^54 on is a multiple of four.
    const bool small = n < 0x1p62 && n > -0x1p62;
    return { hi, lo, small ? static_cast<int> (static_cast<std::int64_t> (n) & 3) : 0 };
}

/** sin (x + y) for |x| <= pi/4, |y| <= ulp (x) / 2 (fdlibm's kernel). */
inline constexpr double sinConstants[] = { -0x1.5555555555549p-3,
                                           0x1.111111110f8a6p-7,
                                           -0x1.a01a019c161d5p-13,
                                           0x1.71de357b1fe7dp-19,
                                           -0x1.ae5e68a2b9cebp-26,
                                           0x1.5d93a5acfd57cp-33,
                                           0.5 };

template <typename T>
TARV_MATHS_INLINE T sinKernel (T x, T y) noexcept
{
    const Constants<T, sinConstants> k;
    const auto s1 = k[0], s2 = k[1], s3 = k[2], s4 = k[3], s5 = k[4], s6 = k[5], half = k[6];
    const T z = x * x;
    const T v = z * x;
    const T r = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
    return x - ((z * (half * y - v * r) - y) - v * s1);
}

/** cos (x + y) for |x| <= pi/4, |y| <= ulp (x) / 2 (fdlibm's kernel). */
inline constexpr double cosConstants[] = { 0x1.555555555554cp-5,
                                           -0x1.6c16c16c15177p-10,
                                           0x1.a01a019cb159p-16,
                                           -0x1.27e4f809c52adp-22,
                                           0x1.1ee9ebdb4b1c4p-29,
                                           -0x1.8fae9be8838d4p-37,
                                           0.5,
                                           1.0 };

template <typename T>
TARV_MATHS_INLINE T cosKernel (T x, T y) noexcept
{
    const Constants<T, cosConstants> k;
    const auto c1 = k[0], c2 = k[1], c3 = k[2], c4 = k[3], c5 = k[4], c6 = k[5], half = k[6], unit = k[7];
    const T z = x * x;
    const T w = z * z;
    const T r = z * (c1 + z * (c2 + z * c3)) + w * w * (c4 + z * (c5 + z * c6));
    const T halfZ = half * z;
    const T one = unit - halfZ;
    return one + (((unit - one) - halfZ) + (z * r - x * y));
}

inline bool isFinite (double x) noexcept { return exponentOf (x) != 0x7ff; }
} // namespace detail

/** e^x, within 1 ulp. */
inline double exp (double x) noexcept { return detail::expOfSum (x, 0.0); }

/** ln x, within 1 ulp; -inf at 0, NaN below. */
inline double log (double x) noexcept
{
    if (! (x > 0.0))
        return x == 0.0 ? -detail::infinity : (x - x) / (x - x);
    if (! detail::isFinite (x))
        return x;
    const auto l = detail::logOfPositive (x);
    return l.hi + l.lo;
}

/** x^y, within 1.5 ulp for x > 0 (1 ulp over the audio path's inputs):
    e^(y ln x) with ln x and the product carried in two parts. Negative x
    gives a real result only for whole y. */
inline double pow (double x, double y) noexcept
{
    using namespace detail;
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (x != x || y != y)
        return x + y;
    if (! isFinite (y))
    {
        const double magnitude = x < 0.0 ? -x : x;
        if (magnitude == 1.0)
            return 1.0;
        return (magnitude < 1.0) == (y > 0.0) ? 0.0 : y * y;
    }

    double sign = 1.0;
    if (x < 0.0)
    {
        const double whole = roundToInteger (y * 0.5) * 2.0;
        const bool integer = (y >= 0x1p52 || y <= -0x1p52) || roundToInteger (y) == y;
        if (! integer)
            return (x - x) / (x - x);
        if ((y < 0x1p52 && y > -0x1p52) && whole != y)
            sign = -1.0;
        x = -x;
    }
    if (x == 0.0)
        return sign * (y > 0.0 ? 0.0 : infinity);
    if (! isFinite (x))
        return sign * (y > 0.0 ? x : 0.0);

    const auto l = logOfPositive (x);
    const double estimate = y * l.hi;
    if (estimate > 800.0)
        return sign * infinity;
    if (estimate < -800.0)
        return sign * 0.0;
    const auto product = twoProduct (y, l.hi);
    const auto exponent = quickTwoSum (product.hi, product.lo + y * l.lo);
    return sign * expOfSum (exponent.hi, exponent.lo);
}

/** sin x, within 1 ulp for |x| < 2^20 pi/2. */
inline double sin (double x) noexcept
{
    using namespace detail;
    const double magnitude = x < 0.0 ? -x : x;
    if (magnitude <= 0x1.921fb54442d18p-1)
        return magnitude < 0x1p-26 ? x : sinKernel (x, 0.0);
    if (! isFinite (x))
        return x - x;
    const auto r = reduceByHalfPi (x);
    switch (r.quadrant)
    {
        case 0: return sinKernel (r.hi, r.lo);
        case 1: return cosKernel (r.hi, r.lo);
        case 2: return -sinKernel (r.hi, r.lo);
        default: return -cosKernel (r.hi, r.lo);
    }
}

/** cos x, within 1 ulp for |x| < 2^20 pi/2. */
inline double cos (double x) noexcept
{
    using namespace detail;
    const double magnitude = x < 0.0 ? -x : x;
    if (magnitude <= 0x1.921fb54442d18p-1)
        return magnitude < 0x1p-27 ? 1.0 : cosKernel (x, 0.0);
    if (! isFinite (x))
        return x - x;
    const auto r = reduceByHalfPi (x);
    switch (r.quadrant)
    {
        case 0: return cosKernel (r.hi, r.lo);
        case 1: return -sinKernel (r.hi, r.lo);
        case 2: return -cosKernel (r.hi, r.lo);
        default: return sinKernel (r.hi, r.lo);
    }
}

/** tan x as the quotient of the sine and cosine kernels, within 2.5 ulp for
    |x| < 2^20 pi/2. */
inline double tan (double x) noexcept
{
    using namespace detail;
    const double magnitude = x < 0.0 ? -x : x;
    if (magnitude < 0x1p-27)
        return x;
    if (magnitude <= 0x1.921fb54442d18p-1)
        return sinKernel (x, 0.0) / cosKernel (x, 0.0);
    if (! isFinite (x))
        return x - x;
    const auto r = reduceByHalfPi (x);
    const double s = sinKernel (r.hi, r.lo), c = cosKernel (r.hi, r.lo);
    return (r.quadrant & 1) == 0 ? s / c : -c / s;
}

namespace detail
{
/** tanh x for 0 < |x| < 0.0625: x (1 - z/3 + 2z^2/15 - 17z^3/315 + 62z^4/2835),
    z = x^2. (At -0 it would give +0; the callers keep zeros as they are.) */
inline constexpr double tanhConstants[] = { -1.0 / 3.0, 2.0 / 15.0, -17.0 / 315.0, 62.0 / 2835.0, 1.0, 2.0 };

template <typename T>
TARV_MATHS_INLINE T tanhSmall (T x) noexcept
{
    const Constants<T, tanhConstants> k;
    const T z = x * x;
    return x + x * (z * (k[0] + z * (k[1] + z * (k[2] + z * k[3]))));
}

/** tanh m for 0.0625 <= m < 10 from e^(2m). */
template <typename T>
TARV_MATHS_INLINE T tanhFromExp (T expOfTwice) noexcept
{
    const Constants<T, tanhConstants> k;
    return k[4] - k[5] / (expOfTwice + k[4]);
}
} // namespace detail

/** tanh x, in double and rounded once: within 0.51 ulp. */
inline float tanh (float x) noexcept
{
    const double d = static_cast<double> (x);
    const double magnitude = d < 0.0 ? -d : d;
    if (magnitude < 0.0625)
        return static_cast<float> (d == 0.0 ? d : detail::tanhSmall (d));
    if (! (magnitude < 10.0)) // tanh rounds to 1 in float from 9.01; also NaN
        return magnitude != magnitude ? x : (x < 0.0f ? -1.0f : 1.0f);
    const double t = detail::tanhFromExp (exp (2.0 * magnitude));
    return static_cast<float> (d < 0.0 ? -t : t);
}

// Two values side by side: the two channels of a stage, or two lanes of
// the oscillator. Each lane gets exactly the operations that the scalar
// function gives it, two lanes to an SSE2 instruction, so the results are
// the scalar function's bits; a lane outside the common case sends both to
// the scalar function.
using Pair = std::array<double, 2>;
using FloatPair = std::array<float, 2>;

#if (defined(__GNUC__) || defined(__clang__)) && defined(__SSE2__)
namespace detail
{
using Double2 = double __attribute__ ((vector_size (16)));
using Mask2 = __m128d; // a lane comparison's: all ones where true
} // namespace detail

// The lane tests and the quadrant's masks are SSE2 instructions written
// out: SSE2 has no 64-bit integer compare, and the compiler would move
// each lane through a general register to make one.
namespace detail
{
inline __m128i bitsOf (Double2 x) noexcept { return _mm_castpd_si128 (x); }
inline Double2 fromBits (__m128i bits) noexcept { return _mm_castsi128_pd (bits); }

/** |x|, for signBit a pair of -0.0. */
inline Double2 magnitudeOf (Double2 x, Double2 signBit) noexcept { return _mm_andnot_pd (signBit, x); }
inline bool both (Mask2 m) noexcept { return _mm_movemask_pd (m) == 3; }
inline bool either (Mask2 m) noexcept { return _mm_movemask_pd (m) != 0; }
// The comparisons as SSE2 instructions: GCC's vector operators would make
// boolean vectors of them, normalised lane by lane in general registers.
inline Mask2 less (Double2 a, Double2 b) noexcept { return _mm_cmplt_pd (a, b); }
inline Mask2 lessOrEqual (Double2 a, Double2 b) noexcept { return _mm_cmple_pd (a, b); }
inline Mask2 equal (Double2 a, Double2 b) noexcept { return _mm_cmpeq_pd (a, b); }
inline Mask2 bothOf (Mask2 a, Mask2 b) noexcept { return _mm_and_pd (a, b); }
template <std::size_t N>
struct alignas (16) PairTable
{
    double lanes[N][2];
};

template <std::size_t N>
constexpr PairTable<N> duplicated (const double (&scalars)[N]) noexcept
{
    PairTable<N> table {};
    for (std::size_t i = 0; i < N; ++i)
        table.lanes[i][0] = table.lanes[i][1] = scalars[i];
    return table;
}

template <const auto& scalars>
inline constexpr auto pairTable = duplicated (scalars);

/** The two-lane kernels read their constants as pairs from a table, through
    a pointer the compiler cannot follow: knowing the values, GCC would
    rebuild each pair from its scalar with a load and a shuffle, where a
    pair in memory is an operand at no cost. */
template <const auto& scalars>
struct Constants<Double2, scalars>
{
    const double* lanes = &pairTable<scalars>.lanes[0][0];
    Constants() noexcept { asm("" : "+r"(lanes)); }
    Double2 operator[] (std::size_t i) const noexcept { return _mm_load_pd (lanes + 2 * i); }
};

/** a where the mask's lane is all ones, b where it is zero; the mask is a
    lane comparison's or one of 64-bit integers. */
template <typename Mask>
Double2 select (Mask m, Double2 a, Double2 b) noexcept
{
    const __m128d mask = _mm_castsi128_pd (__m128i (m));
    return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
}
inline Pair toPair (Double2 x) noexcept { return { x[0], x[1] }; }

// The two-lane forms' own constants: the sign bit, the lane tests' bounds
// and the reductions' factors, as the scalar functions have them.
inline constexpr double sinPairConstants[] = { -0.0, 0x1p-26, 0x1p19, invPio2, 0x1.8p52, pio2_1, pio2_1t, 0x1p-15 };
inline constexpr double tanPairConstants[] = { -0.0, 0x1p-27, 0x1.921fb54442d18p-1 };
// The last is the shifter less 1023: steps of one inside its binade, so
// its bits are the shifter's less the exponent bias.
inline constexpr double tanhPairConstants[] = { -0.0, 0.0625, 10.0, 2.0, invLn2, 0x1.8p52, 0x1.8p52 - 1023.0 };
} // namespace detail

/** sin of each lane: the bits of sin (x[0]) and sin (x[1]). */
TARV_MATHS_INLINE Pair sin (const Pair& x) noexcept
{
    using namespace detail;
    const Constants<Double2, sinPairConstants> c;
    const Double2 signBit = c[0], shifter = c[4];
    const Double2 v { x[0], x[1] };
    const Double2 magnitude = magnitudeOf (v, signBit);
    // Tiny, huge and non-finite lanes take the scalar path.
    if (! both (bothOf (lessOrEqual (c[1], magnitude), less (magnitude, c[2]))))
        return { sin (x[0]), sin (x[1]) };
    const Double2 shifted = v * c[3] + shifter;
    const Double2 n = shifted - shifter;
    const Double2 r = v - n * c[5];
    const Double2 w = n * c[6];
    const Double2 hi = r - w;
    // Where the reduction cancels deeply, the scalar path refines it.
    if (either (less (magnitudeOf (hi, signBit), magnitude * c[7])))
        return { sin (x[0]), sin (x[1]) };
    const Double2 lo = (r - hi) - w;
    // The quadrant is the low bits of the shifted sum: bit 0 picks the
    // cosine, bit 1 the sign. Lanes in quadrants of the same parity need
    // only one of the kernels.
    const __m128i quadrant = bitsOf (shifted);
    const __m128i odd = _mm_sub_epi64 (_mm_setzero_si128(), _mm_and_si128 (quadrant, _mm_set1_epi64x (1)));
    Double2 value;
    switch (_mm_movemask_pd (fromBits (odd)))
    {
        case 0: value = sinKernel (hi, lo); break;
        case 3: value = cosKernel (hi, lo); break;
        default: value = select (odd, cosKernel (hi, lo), sinKernel (hi, lo)); break;
    }
    const __m128i sign = _mm_slli_epi64 (_mm_srli_epi64 (quadrant, 1), 63);
    return toPair (_mm_xor_pd (value, fromBits (sign)));
}

/** tan of each lane: the bits of tan (x[0]) and tan (x[1]). */
TARV_MATHS_INLINE Pair tan (const Pair& x) noexcept
{
    using namespace detail;
    const Constants<Double2, tanPairConstants> c;
    const Double2 v { x[0], x[1] };
    const Double2 magnitude = magnitudeOf (v, c[0]);
    if (! both (bothOf (lessOrEqual (c[1], magnitude), lessOrEqual (magnitude, c[2]))))
        return { tan (x[0]), tan (x[1]) };
    const Double2 zero {};
    return toPair (sinKernel (v, zero) / cosKernel (v, zero));
}

/** tanh of each lane: the bits of tanh (x[0]) and tanh (x[1]). */
TARV_MATHS_INLINE FloatPair tanh (const FloatPair& x) noexcept
{
    using namespace detail;
    const Constants<Double2, tanhPairConstants> c;
    const Double2 signBit = c[0], shifter = c[5];
    const Double2 v { static_cast<double> (x[0]), static_cast<double> (x[1]) };
    const Double2 magnitude = magnitudeOf (v, signBit);
    const Mask2 small = less (magnitude, c[1]), inRange = less (magnitude, c[2]);
    if (! both (inRange))
        return { tanh (x[0]), tanh (x[1]) };

    // Each form only where a lane needs it: a signal's samples stay small
    // or large for many frames at a time.
    const Double2 zero {};
    auto smallForm = [&]() noexcept { return select (equal (v, zero), v, tanhSmall (v)); };
    auto largeForm = [&]() noexcept
    {
        // e^(2m) without its range checks, which no lane below 10 needs.
        const Double2 twice = c[3] * magnitude;
        const Double2 shifted = twice * c[4] + shifter;
        const Double2 k = shifted - shifter;
        // 2^k from k's bits in the shifted sum, as powerOfTwo() builds it.
        const __m128i exponent = _mm_sub_epi64 (bitsOf (shifted), bitsOf (c[6]));
        const Double2 scale = fromBits (_mm_slli_epi64 (exponent, 52));
        const Double2 t = tanhFromExp (expOfReduced (twice, zero, k) * scale);
        return _mm_or_pd (t, _mm_and_pd (v, signBit));
    };
    Double2 value;
    switch (_mm_movemask_pd (small))
    {
        case 0: value = largeForm(); break;
        case 3: value = smallForm(); break;
        default: value = select (small, smallForm(), largeForm()); break;
    }
    const __m128 rounded = _mm_cvtpd_ps (value); // each lane as static_cast<float> rounds it
    FloatPair result;
    std::memcpy (result.data(), &rounded, sizeof result);
    return result;
}
#else
inline Pair sin (const Pair& x) noexcept { return { sin (x[0]), sin (x[1]) }; }
inline Pair tan (const Pair& x) noexcept { return { tan (x[0]), tan (x[1]) }; }
inline FloatPair tanh (const FloatPair& x) noexcept { return { tanh (x[0]), tanh (x[1]) }; }
#endif
#undef TARV_MATHS_INLINE

/** e^x, in double and rounded once: within 0.51 ulp. */
inline float exp (float x) noexcept { return static_cast<float> (exp (static_cast<double> (x))); }

/** ln x, in double and rounded once: within 0.51 ulp. */
inline float log (float x) noexcept { return static_cast<float> (log (static_cast<double> (x))); }

/** x^y, in double and rounded once: within 0.51 ulp. */
inline float pow (float x, float y) noexcept
{
    return static_cast<float> (pow (static_cast<double> (x), static_cast<double> (y)));
}

} // namespace tarv::maths

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
