#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel: the colour scheme of the standard controls,
    plus the plug-in's own rotary knobs and text buttons. The two large knobs
    (component IDs "tighten" and "decay") also get a centre readout. */
class TarvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TarvLookAndFeel();
    ~TarvLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The text in the middle of a large knob, or empty for any other slider. */
    static juce::String knobCentreText (const juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvLookAndFeel)
};
