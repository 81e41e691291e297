/*
 * Paints the editor's fixed backdrop of gradient, panels and lettering, and keeps it as an image
 * so that most repaints are a plain copy. The draw method renders through paint only when the
 * window size or the pixel scale has changed. Anything added to paint must therefore depend on
 * nothing else, or the kept image would go on showing its old state.
 */
#include "EditorBackground.h"

#include "Palette.h"
#include "WindowScale.h"

namespace
{
void drawPanel (juce::Graphics& g, float x, float y, float w, float h)
{
    g.setColour (tarv::palette::panelFill);
    g.fillRoundedRectangle (x, y, w, h, 12.0f);
    g.setColour (tarv::palette::panelOutline);
    g.drawRoundedRectangle (x, y, w, h, 12.0f, 1.0f);
}
} // namespace

void EditorBackground::paint (juce::Graphics& g, int width, int height)
{
    using juce::Justification;
    using tarv::palette::boldFont;
    namespace colours = tarv::palette;

    const auto text = [&g] (const juce::String& line, int x, int y, int w, int h, juce::Colour colour,
                            Justification justification) {
        tarv::palette::drawText (g, line, { x, y, w, h }, colour, justification);
    };

    // The gradient spans the window in real pixels, whatever its aspect.
    g.setGradientFill (juce::ColourGradient (colours::backgroundTop, 0.0f, 0.0f, colours::backgroundBottom,
                                             static_cast<float> (width), static_cast<float> (height), false));
    g.fillAll();

    // From here on coordinates are design units. Added before the fill, the scale would also
    // stretch the gradient, whose end point is already given in window size. The transform is not
    // undone, which suits the temporary context that draw passes in.
    g.addTransform (juce::AffineTransform::scale (tarv::window::scaleForSize (width, height)));

    drawPanel (g, 20.0f, 86.0f, 720.0f, 312.0f);   // capture
    drawPanel (g, 20.0f, 400.0f, 720.0f, 87.0f);   // the row of five sliders
    // The paired panels share the full row's edges: 20 + 354 ends at 374, a gap of 12 leads to
    // 386, and 386 + 354 ends at 740, as 20 + 720 does.
    drawPanel (g, 20.0f, 493.0f, 354.0f, 115.0f);  // filter
    drawPanel (g, 386.0f, 493.0f, 354.0f, 115.0f); // room
    drawPanel (g, 20.0f, 614.0f, 720.0f, 61.0f);   // effects

    boldFont (g, 12.0f);
    text ("ARDYX / PERFORMANCE FX", 32, 22, 490, 22, colours::maker, Justification::left);
    boldFont (g, 52.0f);
    text ("TARV", 30, 46, 250, 62, colours::title, Justification::left);
    boldFont (g, 14.0f);
    text ("CAPTURE / SHAPE / PERFORM", 300, 50, 307, 24, colours::accent, Justification::right);

    boldFont (g, 12.0f);
    text ("DECAY / TAIL", 28, 196, 174, 22, colours::accent, Justification::centred);
    boldFont (g, 10.0f);
    text ("SHORTER                 LONGER", 36, 375, 156, 16, colours::scaleWords, Justification::centred);
    boldFont (g, 11.0f);
    text ("ONE REPEAT / TAIL", 546, 249, 174, 20, colours::scaleWords, Justification::left);
    text ("0 ms", 546, 345, 64, 18, colours::accent, Justification::left); // under the envelope's left end
    boldFont (g, 10.0f);
    text ("DRAG TO SHORTEN / REOPEN", 234, 313, 292, 17, colours::hint, Justification::centred);

    boldFont (g, 11.0f);
    text ("FILTER / 12 dB", 34, 495, 180, 18, colours::sectionHeading, Justification::left);
    text ("RESONANCE", 271, 513, 93, 18, colours::sectionHeading, Justification::centred);
    text ("STEREO ROOM", 400, 495, 240, 18, colours::sectionHeading, Justification::left);
    text ("TIME", 505, 513, 96, 18, colours::sectionHeading, Justification::centred);
    text ("TONE", 612, 513, 96, 18, colours::sectionHeading, Justification::centred);
    boldFont (g, 10.0f);
    text (juce::String ("LIVE CAPTURE / v") + JucePlugin_VersionString, 32, 679, 390, 18, colours::maker,
          Justification::left);
}

void EditorBackground::draw (juce::Graphics& g, int width, int height)
{
    // Rendered at the context's physical scale (a high-density display, a
    // host's scaling), so that copying it maps one image pixel to one pixel.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (image.isNull() || imageSize != juce::Point<int> (width, height) || imagePixelScale != pixelScale)
    {
        // A width of 761 at scale 1.25 gives 951.25, rounded to 951 pixels. The lower bound of 1
        // keeps the image valid for an empty window. Its pixels start uncleared because the
        // gradient fill covers them all.
        image = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt (static_cast<float> (width) * pixelScale)),
                             std::max (1, juce::roundToInt (static_cast<float> (height) * pixelScale)), false,
                             juce::SoftwareImageType());
        juce::Graphics imageGraphics (image);
        // Lets paint work in window units while its shapes and text are rasterised at full
        // physical resolution.
        imageGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
        paint (imageGraphics, width, height);
        imageSize = { width, height };
        imagePixelScale = pixelScale;
    }

    g.setColour (juce::Colours::black); // opaque: the image is copied as it is
    // Dividing by the image's real size instead of pixelScale makes up for the rounding: 951
    // pixels are drawn across exactly 761 units, leaving no uncovered edge.
    g.drawImageTransformed (
        image, juce::AffineTransform::scale (static_cast<float> (width) / static_cast<float> (image.getWidth()),
                                             static_cast<float> (height) / static_cast<float> (image.getHeight())));
}
