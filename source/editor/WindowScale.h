#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The editor is laid out in one 760 x 700 design space and shown at one
    scale factor between 0.6 and 1.25. */
namespace tarv::window
{
inline constexpr int designWidth = 760;
inline constexpr int designHeight = 700;
inline constexpr float minScale = 0.6f;
inline constexpr float maxScale = 1.25f;

/** Scale of the first opening: the stored one, clamped, then shrunk to fit
    the display's user area with room for a host's frame (never below the
    minimum). Without a display the stored scale stands. */
float initialScale (float storedScale, std::optional<juce::Rectangle<int>> userArea);

/** Window size for a scale, rounded from single-precision products. */
juce::Point<int> sizeForScale (float scale);

/** The scale a window of this size shows its design space at: the smaller
    of the two axis scales, so a window of another aspect keeps everything
    visible from the top-left corner. */
float scaleForSize (int width, int height);

/** The UI-size box's choices, IDs 1 to 5. */
inline const juce::StringArray sizeChoices { "60%", "75%", "90%", "100%", "125%" };

/** Window size for an item ID of the UI-size box (clamped to the five choices). */
juce::Point<int> sizeForChoice (int selectedId);

/** "89%": the scale as the UI-size box shows it. */
juce::String percentText (float scale);
} // namespace tarv::window
