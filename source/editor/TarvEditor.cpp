#include "TarvEditor.h"

#include "ValueText.h"
#include "WindowScale.h"

namespace
{
struct MainSliderRow
{
    tarv::Param param;
    const char* caption;
    bool linear;
    juce::String (*toText) (double);
    double (*fromText) (const juce::String&);
};

// nullptr text functions keep the parameter's own text.
const std::array<MainSliderRow, 11> mainSliderRows { {
    { tarv::Param::sweep, "CONTRACT / BEATS", true, nullptr, nullptr },
    { tarv::Param::mix, "DRY / WET", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::crush, "BIT CRUSH", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::output, "OUTPUT / dB", true, tarv::text::decibels, tarv::text::plainNumber },
    { tarv::Param::tempo, "MANUAL BPM", true, tarv::text::tempo, tarv::text::plainNumber },
    { tarv::Param::cutoff, "CUTOFF", false, tarv::text::frequency, tarv::text::fromFrequency },
    { tarv::Param::drive, "DRIVE", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::chorus, "CHORUS", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::phaser, "PHASER", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::delay, "DELAY", true, tarv::text::percent, tarv::text::fromPercent },
    { tarv::Param::roomMix, "MIX", false, tarv::text::percent, tarv::text::fromPercent },
} };

struct DetailSliderRow
{
    tarv::Param param;
    juce::String (*toText) (double);
    double (*fromText) (const juce::String&);
    const char* tooltip;
};

const std::array<DetailSliderRow, 3> detailSliderRows { {
    { tarv::Param::resonance, tarv::text::percent, tarv::text::fromPercent,
      "Emphasize the cutoff. High resonance can increase level; lower Output if needed." },
    { tarv::Param::roomTime, tarv::text::seconds, tarv::text::plainNumber,
      "Room tail time, 0.3 to 6 seconds; separate from each repeat's Tail control." },
    { tarv::Param::roomTone, tarv::text::percent, tarv::text::fromPercent,
      "Dark to airy Room tail. Does not change the dry loop filter." },
} };

const juce::StringArray tailPresetItems { "Pluck", "Short", "Open", "Full" };
constexpr double tailPresetDecays[] { 10.0, 35.0, 70.0, 100.0 };
const juce::String customTail { "Custom tail" };

void setTextFunctions (juce::Slider& slider, juce::String (*toText) (double), double (*fromText) (const juce::String&))
{
    slider.textFromValueFunction = toText;
    slider.valueFromTextFunction = fromText;
    slider.updateText();
}

void addItems (juce::ComboBox& box, const juce::StringArray& items) { box.addItemList (items, 1); }

juce::AudioParameterChoice& choiceParameter (TarvProcessor& processor, tarv::Param param)
{
    auto* choice =
        dynamic_cast<juce::AudioParameterChoice*> (processor.parameterState().getParameter (tarv::idOf (param)));
    jassert (choice != nullptr);
    return *choice;
}

// A combo box bound to a choice parameter lists the parameter's own choices.
void addChoices (juce::ComboBox& box, TarvProcessor& processor, tarv::Param param)
{
    addItems (box, choiceParameter (processor, param).choices);
}
} // namespace

TarvEditor::TarvEditor (TarvProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      initialLength (choiceParameter (p, tarv::Param::initialLength)),
      minimumLength (choiceParameter (p, tarv::Param::minimumLength))
{
    // Read before anything resizes: setting the resize limits already runs
    // resized(), which stores the scale of that interim size.
    const float storedScale = processor.uiScale();
    auto& state = processor.parameterState();

    setLookAndFeel (&look);

    captureButton.setName (tarv::idOf (tarv::Param::capture));
    captureButton.setButtonText ("CAPTURE");
    captureButton.setClickingTogglesState (true);
    addAndMakeVisible (captureButton);
    captureButton.setTooltip (
        "Capture recent incoming audio. Click again to release. Automate Capture loop in your DAW.");
    captureAttachment = std::make_unique<ButtonAttachment> (state, tarv::idOf (tarv::Param::capture), captureButton);
    refreshCaptureText();

    tightenSlider.setComponentID ("tighten");
    tightenSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    tightenSlider.setMouseDragSensitivity (130);
    tightenSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tightenSlider.setDoubleClickReturnValue (true, 0.0);
    tightenSlider.setTooltip ("Capture audio, then turn clockwise to shorten the loop; counterclockwise reopens it. "
                              "Double-click to reset.");
    addAndMakeVisible (tightenSlider);
    tightenAttachment = std::make_unique<SliderAttachment> (state, tarv::idOf (tarv::Param::tighten), tightenSlider);

    decaySlider.setComponentID ("decay");
    decaySlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    decaySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    decaySlider.setMouseDragSensitivity (160);
    decaySlider.setDoubleClickReturnValue (true, 100.0);
    decaySlider.setTooltip ("Each repeat: turn left for a shorter sound, right for a longer tail. The ms readout "
                            "estimates when the envelope reaches -60 dB; FULL REPEAT means it extends to the loop end. "
                            "The Room TIME controls reverb separately. Double-click for full tail.");
    addAndMakeVisible (decaySlider);
    decayAttachment = std::make_unique<SliderAttachment> (state, tarv::idOf (tarv::Param::decay), decaySlider);

    tailPresetBox.setComponentID ("tailPreset");
    addItems (tailPresetBox, tailPresetItems);
    addAndMakeVisible (tailPresetBox);
    tailPresetBox.setText ("Tail shape", juce::dontSendNotification);
    tailPresetBox.onChange = [this] { applyTailPreset(); };

    filterModeBox.setComponentID ("filterMode");
    addChoices (filterModeBox, processor, tarv::Param::filterMode);
    addAndMakeVisible (filterModeBox);
    filterModeAttachment =
        std::make_unique<ComboBoxAttachment> (state, tarv::idOf (tarv::Param::filterMode), filterModeBox);

    for (std::size_t i = 0; i < detailSliders.size(); ++i)
    {
        auto& slider = detailSliders[i];
        const auto& row = detailSliderRows[i];
        slider.setComponentID (tarv::idOf (row.param));
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 23);
        addAndMakeVisible (slider);
        detailAttachments[i] = std::make_unique<SliderAttachment> (state, tarv::idOf (row.param), slider);
        setTextFunctions (slider, row.toText, row.fromText);
    }
    for (std::size_t i = 0; i < detailSliders.size(); ++i)
        detailSliders[i].setTooltip (detailSliderRows[i].tooltip);

    manualButton.setName (tarv::idOf (tarv::Param::manualMode));
    manualButton.setButtonText ("MANUAL");
    addAndMakeVisible (manualButton);
    manualAttachment = std::make_unique<ButtonAttachment> (state, tarv::idOf (tarv::Param::manualMode), manualButton);
    hostButton.setName (tarv::idOf (tarv::Param::followHostTempo));
    hostButton.setButtonText ("HOST SYNC");
    addAndMakeVisible (hostButton);
    hostAttachment = std::make_unique<ButtonAttachment> (state, tarv::idOf (tarv::Param::followHostTempo), hostButton);

    const std::array<tarv::Param, 2> loopParams { tarv::Param::initialLength, tarv::Param::minimumLength };
    const std::array<const char*, 2> loopCaptions { "INITIAL LOOP", "MINIMUM LOOP" };
    for (std::size_t i = 0; i < loopBoxes.size(); ++i)
    {
        loopBoxes[i].setName (tarv::idOf (loopParams[i]));
        addChoices (loopBoxes[i], processor, loopParams[i]);
        addAndMakeVisible (loopBoxes[i]);
        loopBoxAttachments[i] = std::make_unique<ComboBoxAttachment> (state, tarv::idOf (loopParams[i]), loopBoxes[i]);
        labels[i].setText (loopCaptions[i], juce::dontSendNotification);
        addAndMakeVisible (labels[i]);
    }

    static_assert (mainSliderRows.size() == numMainSliders);
    for (std::size_t i = 0; i < mainSliders.size(); ++i)
    {
        auto& slider = mainSliders[i];
        const auto& row = mainSliderRows[i];
        slider.setName (tarv::idOf (row.param));
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 22);
        addAndMakeVisible (slider);
        mainSliderAttachments[i] = std::make_unique<SliderAttachment> (state, tarv::idOf (row.param), slider);

        if (row.linear)
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
        if (row.toText != nullptr)
        {
            slider.textFromValueFunction = row.toText;
            slider.valueFromTextFunction = row.fromText;
        }
        slider.updateText();

        auto& caption = labels[i + 2];
        caption.setText (row.caption, juce::dontSendNotification);
        addAndMakeVisible (caption);
    }

    for (auto& label : labels)
    {
        label.setFont (juce::Font (11.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, juce::Colour (0xff99aaa5));
        label.setJustificationType (juce::Justification::centred);
    }

    uiSizeBox.setComponentID ("uiSize");
    addItems (uiSizeBox, tarv::window::sizeChoices);
    uiSizeBox.setSelectedId (3, juce::dontSendNotification);
    addAndMakeVisible (uiSizeBox);
    uiSizeBox.onChange = [this] { applyUiSizeChoice(); };

    // A slider's text box copies its colours from the look when it is made;
    // the rotary ones were made before their slider joined the editor, with
    // the default look's outline. Let every child pick up this look's colours.
    sendLookAndFeelChange();

    using tarv::window::designHeight;
    using tarv::window::designWidth;
    setResizable (true, true);
    setResizeLimits (456, 420, 950, 875);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto size = tarv::window::sizeForScale (tarv::window::initialScale (storedScale, userArea));
    setSize (size.x, size.y);

    shownReadouts = currentReadouts();
    startTimerHz (24);
}

TarvEditor::~TarvEditor() { setLookAndFeel (nullptr); }

void TarvEditor::resized()
{
    tightenSlider.setBounds (230, 105, 300, 226);
    decaySlider.setBounds (42, 216, 146, 110);
    captureButton.setBounds (270, 333, 220, 38);
    manualButton.setBounds (558, 217, 150, 27);
    tailPresetBox.setBounds (40, 347, 150, 27);
    uiSizeBox.setBounds (650, 24, 85, 28);
    labels[0].setBounds (36, 122, 146, 22);
    loopBoxes[0].setBounds (36, 151, 146, 35);
    labels[1].setBounds (578, 122, 146, 22);
    loopBoxes[1].setBounds (578, 151, 146, 35);

    for (int i = 0; i < 5; ++i)
    {
        const int x = 25 + 145 * i;
        labels[static_cast<std::size_t> (2 + i)].setBounds (x, 402, 130, 20);
        mainSliders[static_cast<std::size_t> (i)].setBounds (x, 423, 130, 61);
    }

    filterModeBox.setBounds (36, 535, 124, 29);
    labels[2 + 5].setBounds (170, 513, 93, 18);
    mainSliders[5].setBounds (170, 531, 93, 70);
    detailSliders[0].setBounds (271, 531, 93, 70);
    labels[2 + 10].setBounds (398, 513, 96, 18);
    mainSliders[10].setBounds (398, 531, 96, 70);
    detailSliders[1].setBounds (505, 531, 96, 70);
    detailSliders[2].setBounds (612, 531, 96, 70);

    for (int j = 0; j < 4; ++j)
    {
        const int x = 32 + 180 * j;
        labels[static_cast<std::size_t> (2 + 6 + j)].setBounds (x, 616, 156, 18);
        mainSliders[static_cast<std::size_t> (6 + j)].setBounds (x, 636, 156, 39);
    }

    hostButton.setBounds (587, 674, 145, 22);

    const float scale = tarv::window::scaleForSize (getWidth(), getHeight());
    processor.setUiScale (scale);
    uiSizeBox.setText (tarv::window::percentText (scale), juce::dontSendNotification);

    const auto transform = juce::AffineTransform::scale (scale);
    for (juce::Component* c :
         { static_cast<juce::Component*> (&captureButton), static_cast<juce::Component*> (&hostButton),
           static_cast<juce::Component*> (&manualButton), static_cast<juce::Component*> (&uiSizeBox),
           static_cast<juce::Component*> (&tailPresetBox), static_cast<juce::Component*> (&filterModeBox),
           static_cast<juce::Component*> (&tightenSlider), static_cast<juce::Component*> (&decaySlider) })
        c->setTransform (transform);
    for (auto& box : loopBoxes)
        box.setTransform (transform);
    for (auto& slider : detailSliders)
        slider.setTransform (transform);
    for (auto& slider : mainSliders)
        slider.setTransform (transform);
    for (auto& label : labels)
        label.setTransform (transform);
}

void TarvEditor::applyTailPreset()
{
    const int index = juce::jlimit (0, 3, tailPresetBox.getSelectedId() - 1);
    decaySlider.setValue (tailPresetDecays[index], juce::sendNotificationSync);
}

void TarvEditor::applyUiSizeChoice()
{
    const auto size = tarv::window::sizeForChoice (uiSizeBox.getSelectedId());
    setSize (size.x, size.y);
}

void TarvEditor::refreshCaptureText()
{
    captureButton.setButtonText (captureButton.getToggleState() ? "RELEASE" : "CAPTURE");
}

void TarvEditor::followDecayWithTailShape()
{
    const double decay = decaySlider.getValue();
    int presetId = 0;
    for (int i = 0; i < 4; ++i)
        if (presetId == 0 && std::abs (decay - tailPresetDecays[i]) < 0.05)
            presetId = i + 1;

    // Without notification, so the box's own handler does not move the knob.
    // setText repaints the box even when its text stays, so it is only called
    // for a change.
    if (presetId != 0)
        tailPresetBox.setSelectedId (presetId, juce::dontSendNotification);
    else if (tailPresetBox.getSelectedId() != 0 || tailPresetBox.getText() != customTail)
        tailPresetBox.setText (customTail, juce::dontSendNotification);
}
