#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

/** Pixels that differ between two images of one size and format; rows that
    match byte for byte are passed over quickly. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData right (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<std::size_t> (a.getWidth() * left.pixelStride);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y), rowBytes) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                count += left.getPixelColour (x, y) != right.getPixelColour (x, y) ? 1 : 0;
    return count;
}
