// The cost of one value of each transcendental function the audio path
// uses: the C library's, engine/Maths.h's and, when the build finds it,
// SLEEF's deterministic (cinz) forms, scalar and two or four lanes at a time.
// The arguments come from a table in the ranges the chain gives them and
// change on every call, as they do from frame to frame; the results are
// summed so that no call can be dropped. The figure is ns_per_value.
#include "engine/Maths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#if TARV_BENCHMARK_SLEEF
#include <emmintrin.h>
#include <sleef.h>
#endif

namespace
{
template <typename T>
const std::vector<T>& arguments (T low, T high)
{
    static const std::vector<T> table = [=]
    {
        std::mt19937 random (5);
        std::uniform_real_distribution<double> u (static_cast<double> (low), static_cast<double> (high));
        std::vector<T> values (4096);
        for (auto& v : values)
            v = static_cast<T> (u (random));
        return values;
    }();
    return table;
}

// The ranges the chain uses: the oscillator's sines, the filter's and the
// phaser's tangents, the drive's and the echo's tanh, the room's exp.
const std::vector<double>& sineArguments() { return arguments<double> (0.0, 7.85); }
const std::vector<double>& tangentArguments() { return arguments<double> (0.001, 1.41); }
const std::vector<float>& tanhArguments() { return arguments<float> (-4.0f, 4.0f); }
const std::vector<double>& expArguments() { return arguments<double> (-9.4, -0.016); }

template <typename T, typename Function>
void perValue (benchmark::State& state, const std::vector<T>& table, Function function)
{
    T sum = 0;
    for (auto _ : state)
    {
        for (const T x : table)
            sum += function (x);
        benchmark::DoNotOptimize (sum);
    }
    state.counters["ns_per_value"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * static_cast<double> (table.size()),
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

#define TARV_MATHS_BENCHMARK(name, T, table, expression)               \
    void name (benchmark::State& state)                                \
    {                                                                  \
        perValue<T> (state, table(), [] (T x) { return expression; }); \
    }                                                                  \
    BENCHMARK (name)

TARV_MATHS_BENCHMARK (mathsSinLibrary, double, sineArguments, std::sin (x));
TARV_MATHS_BENCHMARK (mathsSinTarv, double, sineArguments, tarv::maths::sin (x));
TARV_MATHS_BENCHMARK (mathsTanLibrary, double, tangentArguments, std::tan (x));
TARV_MATHS_BENCHMARK (mathsTanTarv, double, tangentArguments, tarv::maths::tan (x));
TARV_MATHS_BENCHMARK (mathsTanhfLibrary, float, tanhArguments, std::tanh (x));
TARV_MATHS_BENCHMARK (mathsTanhfTarv, float, tanhArguments, tarv::maths::tanh (x));
TARV_MATHS_BENCHMARK (mathsExpLibrary, double, expArguments, std::exp (x));
TARV_MATHS_BENCHMARK (mathsExpTarv, double, expArguments, tarv::maths::exp (x));
TARV_MATHS_BENCHMARK (mathsPow12Library, double, sineArguments, std::pow (12.0, x * 0.125));
TARV_MATHS_BENCHMARK (mathsPow12Tarv, double, sineArguments, tarv::maths::pow (12.0, x * 0.125));

#if TARV_BENCHMARK_SLEEF
TARV_MATHS_BENCHMARK (mathsSinSleefScalar, double, sineArguments, Sleef_cinz_sind1_u10purec (x));
TARV_MATHS_BENCHMARK (mathsTanSleefScalar, double, tangentArguments, Sleef_cinz_tand1_u10purec (x));
TARV_MATHS_BENCHMARK (mathsTanhfSleefScalar, float, tanhArguments, Sleef_cinz_tanhf1_u10purec (x));
TARV_MATHS_BENCHMARK (mathsExpSleefScalar, double, expArguments, Sleef_cinz_expd1_u10purec (x));

// The vector forms, one value in their lanes: the cost of a call, which
// serves two doubles or four floats when the lanes are filled.
TARV_MATHS_BENCHMARK (mathsSinSleefSse2, double, sineArguments,
                      _mm_cvtsd_f64 (Sleef_cinz_sind2_u35sse2 (_mm_set1_pd (x))));
TARV_MATHS_BENCHMARK (mathsTanSleefSse2, double, tangentArguments,
                      _mm_cvtsd_f64 (Sleef_cinz_tand2_u35sse2 (_mm_set1_pd (x))));
TARV_MATHS_BENCHMARK (mathsTanhfSleefSse2, float, tanhArguments,
                      _mm_cvtss_f32 (Sleef_cinz_tanhf4_u35sse2 (_mm_set1_ps (x))));
TARV_MATHS_BENCHMARK (mathsExpSleefSse2, double, expArguments,
                      _mm_cvtsd_f64 (Sleef_cinz_expd2_u10sse2 (_mm_set1_pd (x))));
#endif
} // namespace
