/*
 * Plays one performance through the VST3 and the LV2 build of the plug-in and demands the same
 * output bits on both channels. Both renderings take their blocks, tempos, parameter changes and
 * input from the same Performance. Before comparing a channel, the test makes sure that it is
 * finite and differs from the dry input for long enough.
 */
#include "Lv2Bundle.h"
#include "Renderers.h"

#include <cmath>
#include <cstring>

namespace
{
/** The first frame where two renderings differ in their bits, or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes is stricter than == for zeros, as 0.0f and -0.0f count as different, and it
    // lets two NaNs with the same bits pass as equal.
    for (std::size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        if (std::memcmp (&a[n], &b[n], sizeof (float)) != 0)
            return static_cast<long> (n);
    // When one vector is a prefix of the other, the first frame that the shorter one lacks is the
    // difference: sizes 3 and 5 give 3.
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}
} // namespace

TEST_F (TarvLv2Bundle, PlaysAPerformanceBitForBitAsTheVst3BundleDoes)
{
    const auto performance = lv2test::variedPerformance();
    const auto viaVst3 = lv2test::renderThroughVst3 (vst3BundlePath(), performance);
    const auto viaLv2 = lv2test::renderThroughLv2 (host, performance);

    ASSERT_EQ (viaVst3.size(), 2u);
    ASSERT_EQ (viaLv2.size(), 2u);

    for (std::size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        ASSERT_EQ (viaLv2[c].size(), static_cast<std::size_t> (performance.numFrames()));

        // The loops and effects must have played, or equal outputs would
        // prove nothing: count the frames that are not the dry input.
        const auto input = lv2test::inputBlock (0, static_cast<int> (performance.numFrames()), performance.sampleRate);
        long processed = 0;
        for (std::size_t n = 0; n < viaLv2[c].size(); ++n)
        {
            // Checked here because the bitwise comparison below would accept the same NaN from
            // both formats.
            ASSERT_TRUE (std::isfinite (viaLv2[c][n])) << "frame " << n;
            processed += viaLv2[c][n] != input[c][n] ? 1 : 0;
        }
        // At 48 kHz the bound is 192000 frames.
        EXPECT_GT (processed, static_cast<long> (4.0 * performance.sampleRate))
            << "the three loops last over 5 seconds";

        const auto difference = firstDifference (viaVst3[c], viaLv2[c]);
        EXPECT_EQ (difference, -1) << "VST3 "
                                   << (difference >= 0 ? viaVst3[c][static_cast<std::size_t> (difference)] : 0.0f)
                                   << ", LV2 "
                                   << (difference >= 0 ? viaLv2[c][static_cast<std::size_t> (difference)] : 0.0f);
    }
}
