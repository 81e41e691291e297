#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours and text style of everything the editor paints itself (its
    controls take theirs from TarvLookAndFeel). */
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
