#include "ProgressBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

// A header that gives an honest length gets a bar; one that does not (a
// file streamed through a pipe, or one cut short) gets the audio time done.
// The bar ends in the time left at the pace so far.
TEST (ProgressBar, ShowsTheFractionWhenTheLengthIsKnownAndTheAudioTimeWhenNot)
{
    struct Case
    {
        std::optional<juce::int64> total;
        juce::int64 done;
        juce::uint32 elapsedMs;
        const char* expected;
    };
    const Case cases[] {
        // Half done in 5 s: as long again is left.
        { 48000, 24000, 5000, "rendering [####################--------------------]  50%, 0:05 left" },
        { 48000, 48000, 9000, "rendering [########################################] 100%" },
        // A tenth of 20 minutes of audio in 1.5 s leaves 13.5 s, shown rounded up.
        { 48000 * 1200, 48000 * 120, 1500, "rendering [####------------------------------------]  10%, 0:14 left" },
        // A slow render: over an hour left reads h:mm:ss.
        { 48000 * 100, 48000, 60000, "rendering [----------------------------------------]   1%, 1:39:00 left" },
        { 48000, 0, 2000, "rendering [----------------------------------------]   0%" },
        { std::nullopt, 48000 * 3723, 2000, "rendering: 1:02:03 of audio so far" }, // 1 h 2 min 3 s
        { std::nullopt, 0, 2000, "rendering: 0:00:00 of audio so far" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgressBar (false, c.total, 48000.0).describe (c.done, c.elapsedMs), c.expected);
}
} // namespace
