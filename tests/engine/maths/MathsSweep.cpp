// tarv-maths-sweep [--exhaustive]: the largest error, in ulp of the result
// type, of each function of engine/Maths.h against the C library's long
// double version (64-bit significand, so the reference is some 2^11 times
// finer than a double's ulp), over the inputs the audio path gives it.
// The float functions are swept over every float of their range with
// --exhaustive and over every 4099th one without it; the double functions
// are sampled densely either way (more with --exhaustive). Prints a table
// and fails when a function exceeds the bound that Maths.h states for it.
#include "engine/Maths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** The spacing of T's values at the magnitude of reference. */
template <typename T>
long double ulpAt (long double reference)
{
    // The count of significand bits, with the hidden one: 24 for float and 53 for double.
    constexpr int digits = std::numeric_limits<T>::digits;
    const long double magnitude = std::fabs (reference);
    const long double smallest = std::numeric_limits<T>::denorm_min();
    // Below the smallest normal value the spacing no longer shrinks with the magnitude, so it is
    // fixed at the smallest denormal. This also covers a reference of 0 and keeps the divisor in
    // errorInUlp above zero.
    if (magnitude < std::numeric_limits<T>::min())
        return smallest;
    int exponent = 0;
    std::frexp (magnitude, &exponent); // magnitude in [2^(exponent - 1), 2^exponent)
    // For float and a reference of 1.0, frexp gives 0.5 and exponent 1, so the spacing is 2^(1 -
    // 24) = 2^-23.
    return std::ldexp (1.0L, exponent - digits);
}

// Scores one result against its reference. NaN, infinity and signed zero have no useful distance,
// so those cases score either 0 or INFINITY, and INFINITY exceeds every bound in main.
template <typename T>
double errorInUlp (T value, long double reference)
{
    if (std::isnan (reference))
        return std::isnan (value) ? 0.0 : INFINITY;
    // The long double reference can be finite where T has already overflowed. Anything past T's
    // largest value therefore asks for an infinity of the same sign.
    if (std::isinf (reference) || std::fabs (reference) > std::numeric_limits<T>::max())
        return std::isinf (value) && (value > 0) == (reference > 0) ? 0.0 : INFINITY;
    if (reference == 0 && std::signbit (static_cast<long double> (value)) != std::signbit (reference))
        return INFINITY; // a zero of the wrong sign
    // The subtraction is done in long double, because rounding the reference to T first would hide
    // errors of less than one ulp. A float exp that returns 0 for -400 scores almost 0 here, as
    // the true value is tiny beside the smallest denormal.
    return static_cast<double> (std::fabs (static_cast<long double> (value) - reference) / ulpAt<T> (reference));
}

// The running maximum of one sweep: the largest error, the arguments that gave it and the number
// of values tried. Each thread fills its own, and merge joins them afterwards.
struct Worst
{
    double ulp = 0.0;
    // y stays 0 for functions of one argument. Both stay 0 when no error above 0 was seen.
    double x = 0.0, y = 0.0;
    std::uint64_t count = 0;

    void add (double error, double atX, double atY = 0.0)
    {
        ++count;
        // The comparison is strict, so the first of several equal errors keeps its place.
        if (error > ulp)
        {
            ulp = error;
            x = atX;
            y = atY;
        }
    }

    void merge (const Worst& other)
    {
        count += other.count;
        if (other.ulp > ulp)
        {
            ulp = other.ulp;
            x = other.x;
            y = other.y;
        }
    }
};

/** Runs body (worst, index) for index in [0, count) on every core. */
Worst inParallel (std::uint64_t count, const std::function<void (Worst&, std::uint64_t)>& body)
{
    // Between one and four threads: hardware_concurrency may return 0 when it cannot tell, and
    // more than four cores are not used.
    const unsigned threads = std::max (1u, std::min (4u, std::thread::hardware_concurrency()));
    // Sized before any thread starts and never resized, so each thread can hold on to its own
    // element without a lock.
    std::vector<Worst> worst (threads);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back (
            [&, t]
            {
                // Each thread takes every threads-th index: with four, thread 1 runs 1, 5, 9 and
                // so on. Together they cover each index once. The body runs on several threads at
                // once, so it may change only the Worst it is handed.
                for (std::uint64_t i = t; i < count; i += threads)
                    body (worst[t], i);
            });
    // All threads must finish before their results are read, and before the locals they hold by
    // reference go out of scope.
    for (auto& thread : pool)
        thread.join();
    Worst all;
    for (const auto& w : worst)
        all.merge (w);
    return all;
}

/** Every float from low to high (inclusive, low <= high), or every step-th one. */
Worst everyFloat (float low, float high, std::uint64_t step, const std::function<void (Worst&, float)>& body)
{
    // Floats ordered as integers: negative ones map below positive ones.
    const auto key = [] (float f)
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        // Negative floats grow in magnitude as their bits count up, so they are mirrored: bits
        // 0x80000001, the smallest negative denormal, become -1. Both zeros become 0, which
        // fromKey turns into +0.
        return bits < 0 ? static_cast<std::int64_t> (INT32_MIN) - bits : static_cast<std::int64_t> (bits);
    };
    const auto fromKey = [] (std::int64_t k)
    {
        const auto bits = static_cast<std::int32_t> (k < 0 ? static_cast<std::int64_t> (INT32_MIN) - k : k);
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    };
    // The keys are 64-bit because their difference can pass 32 bits: from minus to plus infinity
    // it is 4278190080.
    const std::int64_t first = key (low), last = key (high);
    // The added 1 counts low itself. high is reached only when step divides the span: with 4099
    // the full range gives 1043716 values, the last one 2295 floats short of high.
    const auto count = static_cast<std::uint64_t> ((last - first) / static_cast<std::int64_t> (step) + 1);
    return inParallel (count, [&] (Worst& w, std::uint64_t i)
                       { body (w, fromKey (first + static_cast<std::int64_t> (i * step))); });
}

/** count doubles, half uniform in [low, high] and half log-uniform in
    magnitude (same sign as low..high, which must not straddle 0 for that
    half), from a fixed random start per index. */
Worst sampledDoubles (double low, double high, std::uint64_t count, const std::function<void (Worst&, double)>& body)
{
    return inParallel (count,
                       [&] (Worst& w, std::uint64_t i)
                       {
                           // Seeding from the index rather than sharing a generator gives each
                           // index the same sample whichever thread runs it. The product wraps
                           // modulo 2^64, which is well defined for unsigned values.
                           std::mt19937_64 random (i * 0x9e3779b97f4a7c15ull + 1);
                           const double u = std::uniform_real_distribution<double> (0.0, 1.0) (random);
                           double x = low + (high - low) * u;
                           // Odd indices take the logarithmic half. A range that touches or
                           // straddles 0 has no finite logarithm at that point, so it stays
                           // uniform throughout.
                           if ((i & 1) != 0 && (low > 0.0 || high < 0.0))
                           {
                               const double a = std::fabs (low), b = std::fabs (high);
                               // The same draw is now interpolated between logarithms. For [1,
                               // 2^24] and u = 0.5 the uniform half gives about 8388608 and this
                               // one about 4096, so small magnitudes get their share.
                               const double magnitude = std::exp (std::log (std::min (a, b))
                                                                  + u * std::log (std::max (a, b) / std::min (a, b)));
                               x = low < 0.0 ? -magnitude : magnitude;
                           }
                           // Rounding in exp and log can land just outside the range, hence the
                           // clamp.
                           body (w, std::clamp (x, std::min (low, high), std::max (low, high)));
                       });
}

struct Row
{
    std::string function, inputs;
    Worst worst;
    double bound;
};

} // namespace

int main (int argc, char** argv)
{
    const bool exhaustive = argc > 1 && std::strcmp (argv[1], "--exhaustive") == 0;
    // An odd step makes the low significand bits vary from sample to sample; a power of two would
    // leave them fixed.
    const std::uint64_t floatStep = exhaustive ? 1 : 4099;
    const std::uint64_t doubles = exhaustive ? 1u << 26 : 1u << 18;
    namespace m = tarv::maths;

    std::vector<Row> rows;
    // The sweep is an argument, so it has finished by the time this runs. Progress goes to stderr,
    // which leaves stdout with the table alone.
    const auto add = [&] (const char* function, const char* inputs, double bound, Worst worst)
    {
        rows.push_back ({ function, inputs, worst, bound });
        std::fprintf (stderr, "%s over %s: %.3f ulp\n", function, inputs, worst.ulp);
    };

    // The float functions, over every float of their range.
    add ("tanh (float)", "every float", 0.51,
         everyFloat (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), floatStep,
                     [] (Worst& w, float x)
                     { w.add (errorInUlp (m::tanh (x), std::tanh (static_cast<long double> (x))), x); }));
    add ("exp (float)", "[-400, 0], the repeat envelope", 0.51,
         everyFloat (-400.0f, 0.0f, floatStep,
                     [] (Worst& w, float x)
                     { w.add (errorInUlp (m::exp (x), std::exp (static_cast<long double> (x))), x); }));
    // The ends lie just past float's range: exp(-104) rounds to 0 and exp(89) must give infinity.
    // The step is tripled, so even --exhaustive takes one float in three here.
    add ("exp (float)", "[-104, 89], every finite result", 0.51,
         everyFloat (-104.0f, 89.0f, floatStep * 3,
                     [] (Worst& w, float x)
                     { w.add (errorInUlp (m::exp (x), std::exp (static_cast<long double> (x))), x); }));
    // Starts at the smallest denormal because log(0) is infinite.
    add ("log (float)", "(0, 1], the skewed parameters' proportions", 0.51,
         everyFloat (std::numeric_limits<float>::denorm_min(), 1.0f, floatStep,
                     [] (Worst& w, float x)
                     { w.add (errorInUlp (m::log (x), std::log (static_cast<long double> (x))), x); }));
    const auto powOf = [&] (float base, float low, float high)
    {
        // Only the exponent varies, so a finer step is affordable. With --exhaustive, 1 / 16 is 0
        // in integers, and the max keeps everyFloat from dividing by zero; otherwise the step is
        // 256.
        return everyFloat (low, high, std::max<std::uint64_t> (1, floatStep / 16),
                           [base] (Worst& w, float y)
                           {
                               w.add (errorInUlp (m::pow (base, y), std::pow (static_cast<long double> (base),
                                                                              static_cast<long double> (y))),
                                      base, y);
                           });
    };
    add ("pow (float)", "2^y, y in [4, 16], the crush levels", 0.51, powOf (2.0f, 4.0f, 16.0f));
    add ("pow (float)", "10^y, y in [-5, 0.3], the output gain", 0.51, powOf (10.0f, -5.0f, 0.3f));

    // The double functions, sampled densely.
    const auto sweep1 =
        [&] (double (*f) (double), long double (*reference) (long double), double low, double high, double scale = 1.0)
    {
        // low and high apply before scaling. The product is rounded to double once and then
        // widened, so both functions get the same argument and its rounding is not charged to f.
        return sampledDoubles (
            low, high, doubles,
            [=] (Worst& w, double x)
            { w.add (errorInUlp (f (x * scale), reference (static_cast<long double> (x * scale))), x * scale); });
    };
    // Lambdas without captures convert to the plain function pointers sweep1 takes, and the
    // parameter type picks the overload.
    const auto sinD = [] (double x) { return m::sin (x); };
    const auto tanD = [] (double x) { return m::tan (x); };
    const auto expD = [] (double x) { return m::exp (x); };
    const auto logD = [] (double x) { return m::log (x); };
    const auto sinL = [] (long double x) { return std::sin (x); };
    const auto tanL = [] (long double x) { return std::tan (x); };
    const auto expL = [] (long double x) { return std::exp (x); };
    const auto logL = [] (long double x) { return std::log (x); };
    constexpr double twoPi = 6.28318530718;

    add ("sin (double)", "2 pi [0, 1.25), the oscillator", 1.0, sweep1 (sinD, sinL, 0.0, 1.25, twoPi));
    add ("sin (double)", "[-2^20, 2^20]", 1.0, sweep1 (sinD, sinL, -1048576.0, 1048576.0));
    add ("cos (double)", "[-2^20, 2^20]", 1.0,
         sweep1 ([] (double x) { return m::cos (x); }, [] (long double x) { return std::cos (x); }, -1048576.0,
                 1048576.0));
    add ("tan (double)", "[1e-5, 0.45 pi], the filter and phaser", 2.5, sweep1 (tanD, tanL, 1e-5, 1.41371669412));
    add ("tan (double)", "[-2^20, 2^20]", 2.5, sweep1 (tanD, tanL, -1048576.0, 1048576.0));
    add ("exp (double)", "[-10, -1e-5], the room and the glides", 1.0, sweep1 (expD, expL, -10.0, -1e-5));
    // The range runs from denormal results to just below double's overflow near 709.78. It
    // straddles 0, so every sample is uniform.
    add ("exp (double)", "[-745, 709.7]", 1.0, sweep1 (expD, expL, -745.0, 709.7));
    add ("log (double)", "[1, 2^24], the loop's progress", 1.0, sweep1 (logD, logL, 1.0, 16777216.0));
    add ("log (double)", "[2^-1074, 2^1023]", 1.0, sweep1 (logD, logL, 0x1p-1074, 0x1p1023));

    const auto powSweep = [&] (double baseLow, double baseHigh, double yLow, double yHigh)
    {
        return inParallel (doubles,
                           [=] (Worst& w, std::uint64_t i)
                           {
                               std::mt19937_64 random (i * 0x9e3779b97f4a7c15ull + 7);
                               std::uniform_real_distribution<double> u (0.0, 1.0);
                               // A fixed base is used as it stands, since exp(log(12)) could miss
                               // 12 by a rounding. Otherwise the base is log-uniform, which needs
                               // baseLow above 0: between 2^-20 and 2^20 a draw of 0.5 gives about
                               // 1.
                               const double x =
                                   baseLow == baseHigh
                                       ? baseLow
                                       : std::exp (std::log (baseLow) + u (random) * std::log (baseHigh / baseLow));
                               const double y = yLow + (yHigh - yLow) * u (random);
                               w.add (errorInUlp (m::pow (x, y), std::pow (static_cast<long double> (x),
                                                                           static_cast<long double> (y))),
                                      x, y);
                           });
    };
    add ("pow (double)", "12^t, t in [0, 1], the room's tone", 1.0, powSweep (12.0, 12.0, 0.0, 1.0));
    add ("pow (double)", "0.001^y, y in [0, 0.25], the room's gains", 1.0, powSweep (0.001, 0.001, 0.0, 0.25));
    add ("pow (double)", "r^f, r in [2^-19, 1], f in [0, 1], the loop length", 1.0, powSweep (0x1p-19, 1.0, 0.0, 1.0));
    // Results stay between 2^-600 and 2^600, so this sweep meets neither overflow nor denormals.
    add ("pow (double)", "x in [2^-20, 2^20], y in [-30, 30]", 1.5, powSweep (0x1p-20, 0x1p20, -30.0, 30.0));

    bool withinBounds = true;
    std::printf ("| function | inputs | values | largest error (ulp) | at | bound |\n|---|---|---|---|---|---|\n");
    for (const auto& row : rows)
    {
        const bool within = row.worst.ulp <= row.bound;
        // A failure is remembered without leaving the loop, so the table still shows every row.
        withinBounds = withinBounds && within;
        char at[96];
        // True only when the name starts with "pow", the one function with two arguments to show.
        // Seventeen digits are enough to read the same double back.
        if (row.function.rfind ("pow", 0) == 0)
            std::snprintf (at, sizeof at, "%.17g^%.17g", row.worst.x, row.worst.y);
        else
            std::snprintf (at, sizeof at, "%.17g", row.worst.x);
        std::printf ("| %s | %s | %llu | %.3f | %s | %.2f%s |\n", row.function.c_str(), row.inputs.c_str(),
                     static_cast<unsigned long long> (row.worst.count), row.worst.ulp, at, row.bound,
                     within ? "" : " EXCEEDED");
    }
    return withinBounds ? 0 : 1;
}
