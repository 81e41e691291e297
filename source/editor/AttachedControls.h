#pragma once

#include "../processor/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The editor's controls, each bound to one parameter for as long as it
    lives, with the caption label above it where it has one. Control and
    caption stay children of the editor itself, not of a component of their
    own, so each keeps its design rectangle under the editor's one scale
    transform. */
namespace tarv::controls
{
/** How a control carries its parameter's ID: as its component ID (the
    look tells the two large knobs apart by it), or as its name for the
    controls that have no component ID. */
enum class Tag
{
    componentId,
    name
};

/** The captions' one style: small bold text, centred. */
void styleCaption (juce::Label& caption, const char* text);

/** The choice parameter behind `param`, which must be one. */
juce::AudioParameterChoice& choiceParameter (juce::AudioProcessorValueTreeState& state, Param param);

/** A control, its caption (shown only when given a text) and its
    attachment, declared in that order so that the attachment is destroyed
    first. */
template <typename Control, typename Attachment>
class Attached
{
public:
    const Param param;
    Control control;
    juce::Label caption;

    bool hasCaption() const { return caption.getText().isNotEmpty(); }

protected:
    Attached (Param p, Tag tag, const char* captionText) : param (p)
    {
        if (tag == Tag::componentId)
            control.setComponentID (idOf (param));
        else
            control.setName (idOf (param));
        if (captionText != nullptr)
            styleCaption (caption, captionText);
    }

    void attach (juce::AudioProcessorValueTreeState& state) { attachment.emplace (state, idOf (param), control); }

private:
    std::optional<Attachment> attachment;
};

/** How one slider looks and reads. Null text functions keep the
    parameter's own text. */
struct SliderLook
{
    juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag;
    int textBoxHeight = 0; // 0: no text box; a text box is 90 wide, below the slider
    juce::String (*toText) (double) = nullptr;
    double (*fromText) (const juce::String&) = nullptr;
    const char* caption = nullptr;
    const char* tooltip = nullptr;
};

/** A knob or a linear slider. The attachment installs the parameter's text
    and default; the look's text functions then replace the text. */
class AttachedSlider : public Attached<juce::Slider, juce::AudioProcessorValueTreeState::SliderAttachment>
{
public:
    AttachedSlider (juce::AudioProcessorValueTreeState& state, Param param, Tag tag, const SliderLook& look);
};

/** A combo box listing its choice parameter's own choices, item i + 1 for choice i. */
class AttachedChoice : public Attached<juce::ComboBox, juce::AudioProcessorValueTreeState::ComboBoxAttachment>
{
public:
    AttachedChoice (juce::AudioProcessorValueTreeState& state, Param param, Tag tag, const char* captionText = nullptr);
};

/** A text or toggle button named by its parameter. */
template <typename Button>
class AttachedButton : public Attached<Button, juce::AudioProcessorValueTreeState::ButtonAttachment>
{
public:
    AttachedButton (juce::AudioProcessorValueTreeState& state, Param p, const char* text, const char* tooltip = nullptr,
                    bool clickingTogglesState = false)
        : Attached<Button, juce::AudioProcessorValueTreeState::ButtonAttachment> (p, Tag::name, nullptr)
    {
        this->control.setButtonText (text);
        if (clickingTogglesState)
            this->control.setClickingTogglesState (true);
        if (tooltip != nullptr)
            this->control.setTooltip (tooltip);
        this->attach (state);
    }
};
} // namespace tarv::controls
