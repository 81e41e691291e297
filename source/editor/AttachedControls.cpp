/*
 * Builds the editor's sliders and combo boxes and ties each to its parameter. The base constructor
 * sets the tag and caption, the derived one prepares the control, and attach then joins it to the
 * state. The order matters, because the attachment writes to the control while it is being made.
 */
#include "AttachedControls.h"

#include "Palette.h"

namespace tarv::controls
{
void styleCaption (juce::Label& caption, const char* text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setFont (juce::Font (11.0f, juce::Font::bold));
    caption.setColour (juce::Label::textColourId, palette::caption);
    caption.setJustificationType (juce::Justification::centred);
}

juce::AudioParameterChoice& choiceParameter (juce::AudioProcessorValueTreeState& state, Param param)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (idOf (param)));
    jassert (choice != nullptr);
    return *choice;
}

AttachedSlider::AttachedSlider (juce::AudioProcessorValueTreeState& state, Param p, Tag tag, const SliderLook& look)
    : Attached (p, tag, look.caption)
{
    control.setSliderStyle (look.style);
    if (look.textBoxHeight > 0)
        control.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, look.textBoxHeight);
    else
        control.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    if (look.tooltip != nullptr)
        control.setTooltip (look.tooltip);

    attach (state);
    // The look's toText decides for both directions, so a look that sets it must supply fromText
    // as well.
    if (look.toText != nullptr)
    {
        control.textFromValueFunction = look.toText;
        control.valueFromTextFunction = look.fromText;
    }
    // The text box was last filled during attach, so it is refreshed through the functions now in
    // place.
    control.updateText();
}

AttachedChoice::AttachedChoice (juce::AudioProcessorValueTreeState& state, Param p, Tag tag, const char* captionText)
    : Attached (p, tag, captionText)
{
    // The attachment selects the parameter's item as it is made, so the items come first.
    control.addItemList (choiceParameter (state, param).choices, 1);
    attach (state);
}
} // namespace tarv::controls
