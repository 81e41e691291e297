/*
 * A label that takes its text and its colour from the same state, so the two agree.
 */
#include "DeviceLineView.h"

namespace tarv::device
{
LineView::LineView()
{
    setFont (juce::Font (13.0f));
    setJustificationType (juce::Justification::centredLeft);
    // Clicks pass to whatever lies behind.
    setInterceptsMouseClicks (false, false);
}

void LineView::show (const State& state)
{
    setText (lineFor (state), juce::dontSendNotification);
    setColour (juce::Label::textColourId, isWarning (state) ? juce::Colours::orange : juce::Colours::lightgrey);
}
} // namespace tarv::device
