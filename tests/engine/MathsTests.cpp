/*
 * Tests tarv::maths against exact expected values, against NaN and symmetry rules, and against
 * itself, with the two-lane forms of sin, tan and tanh held to the scalar results. Numbers are
 * compared through sameBits, because a difference in the last bit or a zero of the wrong sign
 * already counts as a failure. Random inputs come from generators with fixed seeds, so a failing
 * input turns up again on the next run. The tests share no state and can run in any order.
 */
#include "EffectsFixture.h"
#include "engine/Maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// engine/Maths.h: the values the chain's logic relies on, the special
// inputs, and the side-by-side forms giving the scalar functions' bits.
// (Their accuracy is measured by tarv-maths-sweep.)
namespace
{
namespace m = tarv::maths;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr float inff = std::numeric_limits<float>::infinity();

using effects_test::sameBits;

// One row type serves both precisions: a float widens to double without changing its value or the
// sign of a zero, so the float rows can still be compared exactly.
struct ExactCase
{
    const char* what;
    double value, expected;
};

TEST (Maths, GivesTheExactValuesTheChainReliesOn)
{
    // The exp rows sit just past both ends of the double range: ln of the largest double is about
    // 709.78, so 710 overflows to infinity, and below about -745.13 the result is less than half
    // the smallest subnormal, so -746 rounds to 0.
    const ExactCase cases[] = {
        { "sin +0", m::sin (0.0), 0.0 },
        { "sin -0", m::sin (-0.0), -0.0 },
        { "tan +0", m::tan (0.0), 0.0 },
        { "cos 0", m::cos (0.0), 1.0 },
        { "exp 0", m::exp (0.0), 1.0 },
        { "exp -0", m::exp (-0.0), 1.0 },
        { "exp -inf", m::exp (-inf), 0.0 },
        { "exp +inf", m::exp (inf), inf },
        { "exp 710", m::exp (710.0), inf },
        { "exp -746", m::exp (-746.0), 0.0 },
        { "log 1", m::log (1.0), 0.0 },
        { "log 0", m::log (0.0), -inf },
        { "log inf", m::log (inf), inf },
        { "pow x^0", m::pow (0.001, 0.0), 1.0 },
        { "pow 1^y", m::pow (1.0, 0.37), 1.0 },
        { "pow 2^16", m::pow (2.0, 16.0), 65536.0 },
        { "pow 2^-3", m::pow (2.0, -3.0), 0.125 },
        { "pow 10^2", m::pow (10.0, 2.0), 100.0 },
        { "pow r^1", m::pow (0.0625, 1.0), 0.0625 },
        { "pow 0^2", m::pow (0.0, 2.0), 0.0 },
        { "pow 0^-1", m::pow (0.0, -1.0), inf },
        { "pow (-2)^3", m::pow (-2.0, 3.0), -8.0 },
        { "pow (-2)^2", m::pow (-2.0, 2.0), 4.0 },
        { "pow 0.5^inf", m::pow (0.5, inf), 0.0 },
        { "pow 2^inf", m::pow (2.0, inf), inf },
        { "powf 2^16", m::pow (2.0f, 16.0f), 65536.0 },
        { "powf 2^4", m::pow (2.0f, 4.0f), 16.0 },
        { "powf 10^0", m::pow (10.0f, 0.0f), 1.0 },
        { "expf 0", m::exp (0.0f), 1.0 },
        { "expf -400", m::exp (-400.0f), 0.0 },
        { "tanhf +0", m::tanh (0.0f), 0.0 },
        { "tanhf -0", m::tanh (-0.0f), -0.0 },
        { "tanhf 10", m::tanh (10.0f), 1.0 },
        { "tanhf -inf", m::tanh (-inff), -1.0 },
        { "tanhf max", m::tanh (std::numeric_limits<float>::max()), 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (sameBits (c.value, c.expected)) << c.what << ": " << c.value << ", expected " << c.expected;
}

// Checked with isnan because a NaN's sign and payload bits may vary. The inputs are NaN itself and
// arguments without a real result.
TEST (Maths, NotANumberInGivesNotANumberOut)
{
    EXPECT_TRUE (std::isnan (m::sin (nan)));
    EXPECT_TRUE (std::isnan (m::sin (inf)));
    EXPECT_TRUE (std::isnan (m::cos (-inf)));
    EXPECT_TRUE (std::isnan (m::tan (inf)));
    EXPECT_TRUE (std::isnan (m::exp (nan)));
    EXPECT_TRUE (std::isnan (m::log (-1.0)));
    EXPECT_TRUE (std::isnan (m::log (nan)));
    EXPECT_TRUE (std::isnan (m::pow (-2.0, 0.5)));
    EXPECT_TRUE (std::isnan (m::pow (nan, 2.0)));
    EXPECT_TRUE (std::isnan (m::tanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (Maths, OddFunctionsAreOdd)
{
    std::mt19937_64 random (11);
    // The range covers a little over five multiples of pi/2 on each side (8 / 1.5708 = 5.09), so
    // the arguments reach all four quadrants with either sign.
    std::uniform_real_distribution<double> u (-8.0, 8.0);
    for (int i = 0; i < 10000; ++i)
    {
        const double x = u (random);
        EXPECT_TRUE (sameBits (m::sin (-x), -m::sin (x))) << x;
        EXPECT_TRUE (sameBits (m::tan (-x), -m::tan (x))) << x;
        EXPECT_TRUE (sameBits (m::cos (-x), m::cos (x))) << x;
        const auto f = static_cast<float> (x);
        EXPECT_TRUE (sameBits (m::tanh (-f), -m::tanh (f))) << f;
    }
}

/** Doubles of every kind: the chain's ranges, tiny and huge ones, values
    right at multiples of pi/2 (where the reduction cancels), and the
    special values. */
std::vector<double> awkwardDoubles()
{
    std::vector<double> values { 0.0,
                                 -0.0,
                                 1e-300,
                                 -1e-20,
                                 0x1p-26,
                                 0x1p-27,
                                 0.78539816339744828,
                                 0.78539816339744839,
                                 1.5707963267948966,
                                 3.1415926535897931,
                                 4.7123889803846897,
                                 6.2831853071795862,
                                 7.8539816339744828,
                                 0x1p19,
                                 0x1p20,
                                 1e22,
                                 inf,
                                 -inf,
                                 nan };
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    for (int i = 0; i < 200000; ++i)
    {
        // The cast truncates toward zero, so a draw of 0.5 gives exponent 12 and a scale of 4096.
        // Choosing the exponent at random gives tiny and large magnitudes a similar share.
        const double scale = std::ldexp (1.0, static_cast<int> (u (random) * 24.0));
        values.push_back (u (random) * scale);
        // Near a multiple of pi/2, to the last bits.
        values.push_back (std::nearbyint (u (random) * 6.0) * 1.5707963267948966 + u (random) * 1e-12);
        values.push_back (6.28318530718 * (u (random) + 0.25));
    }
    return values;
}

TEST (Maths, SideBySideFormsGiveTheScalarBits)
{
    const auto values = awkwardDoubles();
    // Shared by both loops. Counting goes on after the messages stop, so a broken function leaves
    // a few examples in the log and the full total at the end.
    int mismatches = 0;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
    {
        // The stride of 7919 puts a value beside an unrelated one, so a lane that disturbs its
        // neighbour shows up, for example an infinity next to an ordinary number.
        const m::Pair x { values[i], values[(i * 7919) % values.size()] };
        const auto sines = m::sin (x);
        const auto tangents = m::tan (x);
        for (std::size_t lane = 0; lane < 2; ++lane)
        {
            const bool same = (sameBits (sines[lane], m::sin (x[lane])) || std::isnan (sines[lane]))
                              && (sameBits (tangents[lane], m::tan (x[lane])) || std::isnan (tangents[lane]));
            if (! same && ++mismatches <= 5)
                ADD_FAILURE() << "lane " << lane << " of (" << x[0] << ", " << x[1] << ")";
        }
    }

    // Floats from their bits, every 65537th one of either sign.
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 65537)
    {
        // The step is 2^16 + 1, so both halves of the pattern are equal: step 0x3F80 gives
        // 0x3F803F80, about 1.0019.
        const auto low = static_cast<std::uint32_t> (bits);
        // Multiplying by an odd number modulo 2^32 keeps distinct patterns distinct, so the second
        // lane also gets 65536 different floats, in scattered order.
        const auto high = static_cast<std::uint32_t> (bits * 2654435761u);
        float a, b;
        std::memcpy (&a, &low, sizeof a);
        std::memcpy (&b, &high, sizeof b);
        const auto shaped = m::tanh (m::FloatPair { a, b });
        const bool same = (sameBits (shaped[0], m::tanh (a)) || std::isnan (a))
                          && (sameBits (shaped[1], m::tanh (b)) || std::isnan (b));
        if (! same && ++mismatches <= 10)
            ADD_FAILURE() << "tanh of (" << a << ", " << b << ")";
    }
    EXPECT_EQ (mismatches, 0);
}

} // namespace
