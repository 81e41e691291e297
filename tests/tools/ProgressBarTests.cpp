#include "ProgressBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

// A header that gives an honest length gets a bar; one that does not (a
// file streamed through a pipe, or one cut short) gets the audio time done.
TEST (ProgressBar, ShowsTheFractionWhenTheLengthIsKnownAndTheAudioTimeWhenNot)
{
    struct Case
    {
        std::optional<juce::int64> total;
        juce::int64 done;
        const char* expected;
    };
    const Case cases[] {
        { 48000, 24000, "rendering [####################--------------------]  50%" },
        { 48000, 48000, "rendering [########################################] 100%" },
        { std::nullopt, 48000 * 3723, "rendering: 1:02:03 of audio so far" }, // 1 h 2 min 3 s
        { std::nullopt, 0, "rendering: 0:00:00 of audio so far" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ProgressBar (false, c.total, 48000.0).describe (c.done), c.expected);
}
} // namespace
