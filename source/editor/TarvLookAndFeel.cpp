/*
 * Gives the editor's buttons and knobs their appearance and sets the colours that JUCE's stock
 * drawing uses for sliders and combo boxes. A knob is painted in layers from the shadow up, with
 * every measure a fraction of its square's side or a fixed number of pixels. The two large knobs,
 * recognised by component ID, also show their value in the centre. Sizes here are in design units,
 * since the window's scale is applied as a transform outside this code.
 */
#include "TarvLookAndFeel.h"

#include "../processor/ParameterIds.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace palette = tarv::palette;

namespace
{
juce::PathStrokeType arcStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

TarvLookAndFeel::TarvLookAndFeel()
{
    // These IDs serve the drawing inherited from JUCE. drawRotarySlider below reads the palette
    // directly, so setting a colour ID does not recolour the knobs.
    setColour (juce::Slider::rotarySliderFillColourId, palette::controlAccent);
    setColour (juce::Slider::thumbColourId, palette::controlAccent);
    setColour (juce::Slider::trackColourId, palette::sliderTrack);
    setColour (juce::Slider::backgroundColourId, palette::sliderBackground);
    setColour (juce::Slider::rotarySliderOutlineColourId, palette::knobOutline);
    setColour (juce::Slider::textBoxTextColourId, palette::valueText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, palette::boxBackground);
    setColour (juce::ComboBox::outlineColourId, palette::boxOutline);
}

TarvLookAndFeel::~TarvLookAndFeel() = default;

void TarvLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    // The 2-pixel inset leaves room for the outline, which reaches 0.75 outside the body. The
    // lower bound of 0 stops a tiny button from getting a negative size.
    const juce::Rectangle<float> body (2.0f, 2.0f, std::max (static_cast<float> (button.getWidth()) - 4.0f, 0.0f),
                                       std::max (static_cast<float> (button.getHeight()) - 4.0f, 0.0f));

    if (button.getToggleState())
        g.setColour (palette::controlAccent);
    else
        g.setColour (shouldDrawButtonAsHighlighted ? palette::buttonFillHighlighted : palette::buttonFill);

    // JUCE limits a corner to half the side, so the 38-high capture button, with a body 34 high,
    // gets fully round ends of radius 17.
    g.fillRoundedRectangle (body, 20.0f);
    g.setColour (palette::controlAccent);
    g.drawRoundedRectangle (body, 20.0f, 1.5f);
}

void TarvLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? palette::buttonTextOn : palette::controlAccent);
    // The height tested is the unscaled one, so a button keeps its font choice at every window
    // size: the 38-high capture button uses 14.
    g.setFont (juce::Font (button.getHeight() > 80 ? 36.0f : 14.0f, juce::Font::bold));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void TarvLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The knob is the largest square that fits 9 pixels inside the area.
    const float w = std::max (static_cast<float> (width) - 18.0f, 0.0f);
    const float h = std::max (static_cast<float> (height) - 18.0f, 0.0f);
    // An area of 300 by 226 gives w = 282, h = 208 and so s = 208; the 74 spare pixels of width
    // are split, 37 on each side, to centre the knob.
    const float s = std::min (w, h);
    const float bx = static_cast<float> (x) + 9.0f + (w - s) / 2.0f;
    const float by = static_cast<float> (y) + 9.0f + (h - s) / 2.0f;
    const float cx = bx + s / 2.0f;
    const float cy = by + s / 2.0f;

    // The shadow is 0.8 s across and sits 3 pixels low, so it shows below the body, which is 0.76
    // s across and painted over it.
    const float shadowSize = std::max (s - 0.2f * s, 0.0f);
    g.setColour (palette::knobShadow);
    g.fillEllipse (bx + 0.1f * s, by + 0.1f * s + 3.0f, shadowSize, shadowSize);

    const float bodyX = bx + 0.12f * s;
    const float bodyY = by + 0.12f * s;
    const float bodySize = std::max (s - 0.24f * s, 0.0f);
    g.setGradientFill (juce::ColourGradient (palette::knobBodyLight, bodyX, bodyY, palette::knobBodyDark,
                                             bodyX + bodySize, bodyY + bodySize, false));
    g.fillEllipse (bodyX, bodyY, bodySize, bodySize);
    g.setColour (palette::knobRim);
    g.drawEllipse (bodyX, bodyY, bodySize, bodySize, 1.0f);

    // The widest stroke, the 11-pixel glow, reaches 0.46 s + 5.5 from the centre. That is less
    // than 5.5 pixels beyond the square and fits in the 9-pixel margin.
    const float radius = 0.46f * s;
    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (palette::knobTrack);
    g.strokePath (track, arcStroke (5.0f));

    // sliderPos runs from 0 to 1, so 0.5 puts the end of the value arc halfway between the start
    // and end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    juce::Path value;
    value.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (slider.isEnabled() ? palette::controlAccent : palette::knobArcDisabled);
    g.strokePath (value, arcStroke (5.0f));

    // The glow is translucent and goes over the arc just drawn; a disabled knob has the grey arc
    // alone.
    if (slider.isEnabled())
    {
        g.setColour (palette::knobGlow);
        g.strokePath (value, arcStroke (11.0f));
    }

    // Angle 0 points up and angles grow clockwise, as in addCentredArc.
    g.setColour (palette::knobPointer);
    // Subtracting 2 centres the 4-pixel dot on its point, 0.3 s from the middle and so inside the
    // body's 0.38 s radius. At angle 0 it sits straight above the centre.
    g.fillEllipse (cx + 0.3f * s * std::sin (angle) - 2.0f, cy - 0.3f * s * std::cos (angle) - 2.0f, 4.0f, 4.0f);

    const auto text = knobCentreText (slider);
    // Must stay after the other layers, since the small knobs leave here without a centre text.
    if (text.isEmpty())
        return;

    g.setColour (palette::knobText);
    g.setFont (juce::Font (0.19f * s, juce::Font::bold));
    g.drawText (
        text,
        juce::Rectangle<int> (juce::roundToInt (bx), juce::roundToInt (by), juce::roundToInt (s), juce::roundToInt (s)),
        juce::Justification::centred, true);
}

juce::String TarvLookAndFeel::knobCentreText (const juce::Slider& slider)
{
    // juce::String compares characters, not pointers, so any component carrying the same ID text
    // matches.
    const auto id = slider.getComponentID();
    const bool decay = id == tarv::idOf (tarv::Param::decay);
    if (! decay && id != tarv::idOf (tarv::Param::tighten))
        return {};

    // Only decay has this word; tighten at its maximum shows "100%". A decay of 99.96 reads
    // "FULL", while 99.7 is rounded to "100%".
    if (decay && slider.getValue() > 99.95)
        return "FULL";

    return juce::String (juce::roundToInt (slider.getValue())) + "%";
}
