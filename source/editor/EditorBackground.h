#pragma once

#include <juce_graphics/juce_graphics.h>

/** Everything in the editor's own layer that no value changes: the gradient
    over the whole window, the panels and the captions. It is rendered once
    per window size and pixel scale into an image that later frames copy, so
    a repaint costs a copy instead of the gradient and the text. */
class EditorBackground
{
public:
    /** Paints the background straight into `g` for a window of this size. */
    static void paint (juce::Graphics& g, int width, int height);

    /** Copies the cached background into `g`, first rendering it when the
        size or `g`'s physical pixel scale differs from the last call. At a
        whole pixel scale the pixels equal those `paint` gives. */
    void draw (juce::Graphics& g, int width, int height);

private:
    juce::Image image;
    juce::Point<int> imageSize; // in the editor's units
    float imagePixelScale = 0.0f;
};
