#include "ImageCompare.h"
#include "editor/EditorBackground.h"

#include <gtest/gtest.h>

namespace
{
/** A window's frame of `width` x `height` editor units at `pixelScale`,
    painted by `painter` into an image of the given pixel format. */
template <typename Painter>
juce::Image frame (juce::Image::PixelFormat format, int width, int height, float pixelScale, Painter&& painter)
{
    juce::Image image (format, juce::roundToInt (static_cast<float> (width) * pixelScale),
                       juce::roundToInt (static_cast<float> (height) * pixelScale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    painter (g);
    return image;
}

TEST (EditorBackground, TheCachedImageGivesTheDirectPaintingsPixels)
{
    struct Case
    {
        int width, height; // the window's size in editor units
    };
    const Case cases[] {
        { 456, 420 }, // 60 %
        { 684, 630 }, // 90 %
        { 760, 700 }, // 100 %
        { 950, 875 }, // 125 %
        { 900, 700 }, // another aspect: the gradient spans the window, the panels keep the smaller scale
    };
    // One cache through every size and scale, as a window that is resized
    // and dragged between a standard and a double-density display.
    EditorBackground cached;
    for (const float pixelScale : { 1.0f, 2.0f })
        for (const auto format : { juce::Image::RGB, juce::Image::ARGB }) // a window's and a snapshot's
            for (const auto& c : cases)
            {
                const auto direct = frame (format, c.width, c.height, pixelScale,
                                           [&] (juce::Graphics& g) { EditorBackground::paint (g, c.width, c.height); });
                for (int repeat = 0; repeat < 2; ++repeat) // rendered into the cache, then copied from it
                {
                    const auto copied = frame (format, c.width, c.height, pixelScale,
                                               [&] (juce::Graphics& g) { cached.draw (g, c.width, c.height); });
                    EXPECT_EQ (differingPixels (copied, direct), 0)
                        << c.width << "x" << c.height << " at pixel scale " << pixelScale << ", format " << format
                        << (repeat == 0 ? ", first draw" : ", from the cache");
                }
            }
}

TEST (EditorBackground, APartialRepaintCopiesTheWholeFramesPixels)
{
    const int width = 684, height = 630;
    EditorBackground cached;
    const auto whole = frame (juce::Image::ARGB, width, height, 1.0f,
                              [&] (juce::Graphics& g) { EditorBackground::paint (g, width, height); });
    frame (juce::Image::ARGB, width, height, 1.0f, [&] (juce::Graphics& g) { cached.draw (g, width, height); });

    // Areas a refresh repaints at 90 %: the tail readout and the status line.
    // Painting straight under such a clip is not the same: JUCE's renderer
    // gives the column at a clip's right edge a little less coverage.
    juce::RectangleList<int> dirty;
    dirty.add ({ 24, 291, 159, 21 });
    dirty.add ({ 192, 337, 469, 21 });
    const auto copied = frame (juce::Image::ARGB, width, height, 1.0f,
                               [&] (juce::Graphics& g)
                               {
                                   g.reduceClipRegion (dirty);
                                   cached.draw (g, width, height);
                               });

    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing +=
                copied.getPixelAt (x, y) != (dirty.containsPoint ({ x, y }) ? whole.getPixelAt (x, y) : juce::Colour())
                    ? 1
                    : 0;
    EXPECT_EQ (differing, 0) << "the whole frame's pixels inside the clip, nothing outside";
}
} // namespace
