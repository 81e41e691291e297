/*
 * Converts between a scale factor and a window size, both relative to the design size. Only
 * initialScale enforces minScale and maxScale; sizeForScale and scaleForSize pass values beyond
 * them through.
 */
#include "WindowScale.h"

#include <algorithm>

namespace tarv::window
{
float initialScale (float storedScale, std::optional<juce::Rectangle<int>> userArea)
{
    float scale = juce::jlimit (minScale, maxScale, storedScale);

    if (userArea.has_value())
    {
        const float fitWidth = static_cast<float> (userArea->getWidth() - 60) / static_cast<float> (designWidth);
        const float fitHeight = static_cast<float> (userArea->getHeight() - 80) / static_cast<float> (designHeight);
        // For a 1280 x 720 area the fits are 1.61 and 0.91, so a stored 1.0 opens at 0.91. The max
        // comes last: a tiny area still gives 0.6, even if the window overflows it.
        scale = std::max (minScale, std::min ({ scale, fitWidth, fitHeight }));
    }

    return scale;
}

juce::Point<int> sizeForScale (float scale)
{
    return { juce::roundToInt (static_cast<float> (designWidth) * scale),
             juce::roundToInt (static_cast<float> (designHeight) * scale) };
}

float scaleForSize (int width, int height)
{
    return std::min (static_cast<float> (height) / static_cast<float> (designHeight),
                     static_cast<float> (width) / static_cast<float> (designWidth));
}

juce::Point<int> sizeForChoice (int selectedId)
{
    static constexpr int percents[] { 60, 75, 90, 100, 125 };
    // IDs count from 1: ID 3 picks 90, giving 684 x 630, and ID 0 falls to 60.
    const int percent = percents[juce::jlimit (0, 4, selectedId - 1)];
    return { juce::roundToInt (percent * static_cast<double> (designWidth) / 100.0),
             juce::roundToInt (percent * static_cast<double> (designHeight) / 100.0) };
}

juce::String percentText (float scale) { return juce::String (juce::roundToInt (100.0f * scale)) + "%"; }
} // namespace tarv::window
