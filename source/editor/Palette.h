#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours and text style: first those it paints itself, then
    those of its controls, which TarvLookAndFeel applies and draws with. */
namespace tarv::palette
{
const juce::Colour backgroundTop { 0xff1b2b30 };
const juce::Colour backgroundBottom { 0xff090f17 };
const juce::Colour panelFill { 0xff152229 };
const juce::Colour panelOutline { 0xff2c424a };
const juce::Colour maker { 0xff8da5a6 };
const juce::Colour title { 0xffeff7f6 };
const juce::Colour accent { 0xff9de5d7 };
const juce::Colour scaleWords { 0xff93abad };
const juce::Colour envelopeBackground { 0xff0b171e };
const juce::Colour envelopeGrid { 0xff233b45 };
const juce::Colour envelopeArea { 0x289de5d7 };
const juce::Colour hint { 0xff91a9ac };
const juce::Colour sectionHeading { 0xffa8d5ff };

// Controls: sliders, boxes and the captions above them.
const juce::Colour controlAccent { 0xffb4f76c }; // knob arcs, slider thumbs, the buttons' outline and "on" fill
const juce::Colour sliderTrack = accent;
const juce::Colour sliderBackground { 0xff293e46 };
const juce::Colour knobOutline { 0xff30383b };
const juce::Colour valueText { 0xffedf5ee };
const juce::Colour boxBackground { 0xff202b2d };
const juce::Colour boxOutline { 0xff394746 };
const juce::Colour caption { 0xff99aaa5 };

// Buttons.
const juce::Colour buttonFill { 0xff22382e };
const juce::Colour buttonFillHighlighted { 0xff344b3d };
const juce::Colour buttonTextOn { 0xff10221a };

// The knob, drawn from the shadow up to the centre text.
const juce::Colour knobShadow { 0x70000000 };
const juce::Colour knobBodyLight { 0xff303a3c }; // the body's gradient, top left
const juce::Colour knobBodyDark { 0xff141c20 };  // to bottom right
const juce::Colour knobRim { 0xff344a40 };
const juce::Colour knobTrack { 0xff34413e };
const juce::Colour knobArcDisabled { 0xff586d5f };
const juce::Colour knobGlow = controlAccent.withAlpha (static_cast<juce::uint8> (0x20));
const juce::Colour knobPointer { 0xffe7f7e8 };
const juce::Colour knobText { 0xffeef8ef };

/** Every painted text is in the default face's bold style. */
inline void boldFont (juce::Graphics& g, float height) { g.setFont (juce::Font (height, juce::Font::bold)); }

/** One line of text in its rectangle, shortened with an ellipsis when too long. */
inline void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                      juce::Justification justification)
{
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}
} // namespace tarv::palette
