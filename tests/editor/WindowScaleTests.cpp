/*
 * Checks the sums that turn a stored scale and the display's usable area into a window size, and a
 * window size back into a scale and a percentage. At scale 1 the window is 760 x 700; the size for
 * another scale is that base multiplied and rounded to whole pixels.
 */
#include "editor/WindowScale.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::window;

struct InitialCase
{
    float stored;
    // Without a display to measure, just the clamp to the range 0.6 to 1.25 applies.
    std::optional<juce::Rectangle<int>> userArea;
    int width, height;
    const char* shown;
    const char* why;
};

TEST (WindowScale, InitialSizeFromStoredScaleAndDisplay)
{
    const juce::Rectangle<int> fullHd (0, 0, 1920, 1040);
    const InitialCase cases[] {
        { 2.0f, std::nullopt, 950, 875, "125%", "clamped to the largest scale" },
        { 0.3f, std::nullopt, 456, 420, "60%", "clamped to the smallest scale" },
        { 0.9f, std::nullopt, 684, 630, "90%", "the default scale" },
        { 2.0f, fullHd, 950, 875, "125%", "a large display leaves the clamp alone" },
        // (700 - 80) / 700 = 0.8857 wins over 0.9 and (1000 - 60) / 760 = 1.2368.
        { 0.9f, juce::Rectangle<int> (0, 0, 1000, 700), 673, 620, "89%", "shrunk to fit the user area" },
        { 1.0f, juce::Rectangle<int> (0, 0, 640, 480), 456, 420, "60%", "never below the smallest scale" },
    };
    for (const auto& c : cases)
    {
        const auto size = sizeForScale (initialScale (c.stored, c.userArea));
        EXPECT_EQ (size, juce::Point<int> (c.width, c.height)) << c.why;
        // The scale is recovered from the rounded size: 673 / 760 = 0.8855, which still reads 89%.
        EXPECT_EQ (percentText (scaleForSize (size.x, size.y)), c.shown) << c.why;
    }
}

TEST (WindowScale, FitUsesTheUserAreaSizeNotItsPosition)
{
    // A second monitor's user area starts away from the origin.
    EXPECT_EQ (initialScale (0.9f, juce::Rectangle<int> (1920, 40, 1000, 700)),
               initialScale (0.9f, juce::Rectangle<int> (0, 0, 1000, 700)));
}

TEST (WindowScale, ScaleOfAWindowIsTheSmallerAxisScale)
{
    EXPECT_EQ (scaleForSize (760, 700), 1.0f);
    EXPECT_EQ (scaleForSize (900, 700), 1.0f) << "extra width holds no controls";
    EXPECT_EQ (scaleForSize (760, 900), 1.0f) << "extra height neither";
    // 673 / 760 = 0.8855 is just below 620 / 700 = 0.8857.
    EXPECT_FLOAT_EQ (scaleForSize (673, 620), 673.0f / 760.0f) << "width is the tighter fit";
    EXPECT_EQ (scaleForSize (950, 875), 1.25f);
}

TEST (WindowScale, SizeBoxChoices)
{
    const juce::Point<int> sizes[] { { 456, 420 }, { 570, 525 }, { 684, 630 }, { 760, 700 }, { 950, 875 } };
    // Choices count from 1, as JUCE combo box item IDs do, where 0 stands for no selection; hence
    // the - 1 for the arrays.
    for (int id = 1; id <= 5; ++id)
    {
        EXPECT_EQ (sizeForChoice (id), sizes[id - 1]) << sizeChoices[id - 1];
        EXPECT_EQ (percentText (scaleForSize (sizes[id - 1].x, sizes[id - 1].y)), sizeChoices[id - 1]);
    }
    EXPECT_EQ (sizeForChoice (0), sizes[0]) << "no selection counts as the first item";
    // An ID past the end gives the last choice.
    EXPECT_EQ (sizeForChoice (9), sizes[4]);
}
} // namespace
