/*
 * Builds the editor's controls from tables of slider rows, opens the window at its stored scale
 * and handles the two selectors that belong to no parameter. Every size change, from the corner or
 * from the size box, ends in resized(), which places the children, stores the scale and updates
 * the size box. The tail box works in both directions: choosing a preset moves the decay knob, and
 * followDecayWithTailShape, run by the timer, turns the knob's value back into a preset or the
 * custom text.
 */
#include "TarvEditor.h"

#include "ValueText.h"
#include "WindowScale.h"

#include <utility>

namespace
{
using tarv::Param;
using tarv::controls::AttachedChoice;
using tarv::controls::AttachedSlider;
using tarv::controls::SliderLook;
using tarv::controls::Tag;

// One line of a slider table: the parameter to bind, whether its ID becomes the control's name or
// component ID, and how the slider looks and formats its value.
struct SliderRow
{
    Param param;
    Tag tag;
    SliderLook look;
};

constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
constexpr auto linear = juce::Slider::LinearHorizontal;

// Null text functions keep the parameter's own text.
constexpr std::array<SliderRow, 11> mainSliderRows { {
    { Param::sweep, Tag::name, { linear, 22, nullptr, nullptr, "CONTRACT / BEATS" } },
    { Param::mix, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "DRY / WET" } },
    { Param::crush, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "BIT CRUSH" } },
    { Param::output, Tag::name, { linear, 22, tarv::text::decibels, tarv::text::plainNumber, "OUTPUT / dB" } },
    { Param::tempo, Tag::name, { linear, 22, tarv::text::tempo, tarv::text::plainNumber, "MANUAL BPM" } },
    { Param::cutoff, Tag::name, { rotary, 22, tarv::text::frequency, tarv::text::fromFrequency, "CUTOFF" } },
    { Param::drive, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "DRIVE" } },
    { Param::chorus, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "CHORUS" } },
    { Param::phaser, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "PHASER" } },
    { Param::delay, Tag::name, { linear, 22, tarv::text::percent, tarv::text::fromPercent, "DELAY" } },
    { Param::roomMix, Tag::name, { rotary, 22, tarv::text::percent, tarv::text::fromPercent, "MIX" } },
} };
static_assert (mainSliderRows.front().param == Param::sweep, "the timer disables the first main slider in manual mode");

// The caption entry is null in these rows, in line with the layout table, which gives these three
// controls no caption rectangle. They carry a tooltip instead.
constexpr std::array<SliderRow, 3> detailSliderRows { {
    { Param::resonance,
      Tag::componentId,
      { rotary, 23, tarv::text::percent, tarv::text::fromPercent, nullptr,
        "Emphasize the cutoff. High resonance can increase level; lower Output if needed." } },
    { Param::roomTime,
      Tag::componentId,
      { rotary, 23, tarv::text::seconds, tarv::text::plainNumber, nullptr,
        "Room tail time, 0.3 to 6 seconds; separate from each repeat's Tail control." } },
    { Param::roomTone,
      Tag::componentId,
      { rotary, 23, tarv::text::percent, tarv::text::fromPercent, nullptr,
        "Dark to airy Room tail. Does not change the dry loop filter." } },
} };

// The two large knobs have no text box; each double-click returns its
// parameter's default (0 and 100), which the attachment installs.
constexpr SliderLook tightenLook { rotary,
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   "Capture audio, then turn clockwise to shorten the loop; counterclockwise "
                                   "reopens it. Double-click to reset." };
constexpr SliderLook decayLook { rotary,
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 "Each repeat: turn left for a shorter sound, right for a longer tail. The ms "
                                 "readout estimates when the envelope reaches -60 dB; FULL REPEAT means it extends "
                                 "to the loop end. The Room TIME controls reverb separately. Double-click for full "
                                 "tail." };

// Item i has the combo box ID i + 1 and sets the decay at index i of the next table, so both lists
// must keep the same order and length. ID 0 is left out because a ComboBox uses it for "nothing
// selected".
const juce::StringArray tailPresetItems { "Pluck", "Short", "Open", "Full" };
constexpr double tailPresetDecays[] { 10.0, 35.0, 70.0, 100.0 };
const juce::String customTail { "Custom tail" };

// Expands to one constructor call per index, so three rows give rows[0], rows[1], rows[2] in that
// order. The elements are built in place in the returned array, which spares AttachedSlider a
// default constructor.
template <std::size_t N, std::size_t... I>
std::array<AttachedSlider, N> slidersFor (juce::AudioProcessorValueTreeState& state,
                                          const std::array<SliderRow, N>& rows, std::index_sequence<I...>)
{
    return { { AttachedSlider (state, rows[I].param, rows[I].tag, rows[I].look)... } };
}

/** One slider per row, in the rows' order. */
template <std::size_t N>
std::array<AttachedSlider, N> slidersFor (juce::AudioProcessorValueTreeState& state,
                                          const std::array<SliderRow, N>& rows)
{
    return slidersFor (state, rows, std::make_index_sequence<N>());
}
} // namespace

TarvEditor::TarvEditor (TarvProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      capture (p.parameterState(), Param::capture, "CAPTURE",
               "Capture recent incoming audio. Click again to release. Automate Capture loop in your DAW.", true),
      tighten (p.parameterState(), Param::tighten, Tag::componentId, tightenLook),
      decay (p.parameterState(), Param::decay, Tag::componentId, decayLook),
      filterMode (p.parameterState(), Param::filterMode, Tag::componentId),
      detailSliders (slidersFor (p.parameterState(), detailSliderRows)),
      manual (p.parameterState(), Param::manualMode, "MANUAL"),
      host (p.parameterState(), Param::followHostTempo, "HOST SYNC"),
      loopLengths { { AttachedChoice (p.parameterState(), Param::initialLength, Tag::name, "INITIAL LOOP"),
                      AttachedChoice (p.parameterState(), Param::minimumLength, Tag::name, "MINIMUM LOOP") } },
      mainSliders (slidersFor (p.parameterState(), mainSliderRows)),
      initialLength (tarv::controls::choiceParameter (p.parameterState(), Param::initialLength)),
      minimumLength (tarv::controls::choiceParameter (p.parameterState(), Param::minimumLength))
{
    // Read before anything resizes: setting the resize limits already runs
    // resized(), which stores the scale of that interim size.
    const float storedScale = processor.uiScale();

    // Set before any child is added, so the children find this look through their parent.
    setLookAndFeel (&look);

    // The drag distance in pixels that covers the whole range: a larger number makes a slower
    // knob, so decay turns more finely than tighten.
    tighten.control.setMouseDragSensitivity (130);
    decay.control.setMouseDragSensitivity (160);

    tailPresetBox.setComponentID (tarv::layout::tailPresetId);
    tailPresetBox.addItemList (tailPresetItems, 1);
    // A placeholder until the first timer tick, when followDecayWithTailShape replaces it with the
    // preset or custom text.
    tailPresetBox.setText ("Tail shape", juce::dontSendNotification);
    tailPresetBox.onChange = [this] { applyTailPreset(); };

    uiSizeBox.setComponentID (tarv::layout::uiSizeId);
    uiSizeBox.addItemList (tarv::window::sizeChoices, 1);
    // Provisional: openResizable below triggers resized(), which writes the actual scale into the
    // box.
    uiSizeBox.setSelectedId (3, juce::dontSendNotification);
    uiSizeBox.onChange = [this] { applyUiSizeChoice(); };

    // Added back to front.
    scaledChildren.addPart (*this, capture);
    // Gives the button the right text from the start when the editor opens while capture is
    // already on.
    refreshCaptureText();
    scaledChildren.addPart (*this, tighten);
    scaledChildren.addPart (*this, decay);
    scaledChildren.add (*this, tailPresetBox, tarv::layout::tailPresetId);
    scaledChildren.addPart (*this, filterMode);
    for (auto& slider : detailSliders)
        scaledChildren.addPart (*this, slider);
    scaledChildren.addPart (*this, manual);
    scaledChildren.addPart (*this, host);
    for (auto& box : loopLengths)
        scaledChildren.addPart (*this, box);
    for (auto& slider : mainSliders)
        scaledChildren.addPart (*this, slider);
    scaledChildren.add (*this, uiSizeBox, tarv::layout::uiSizeId);

    // A slider's text box copies its colours from the look when it is made,
    // and every one was made before its slider joined the editor, with the
    // default look's outline. Let every child pick up this look's colours.
    sendLookAndFeelChange();

    // Needs every child in scaledChildren by now, because resized() places only those already
    // added.
    openResizable (storedScale);

    // Filled before the timer starts, so the first paint has real texts and the first tick has a
    // frame to compare with.
    shownReadouts = currentReadouts();
    startTimerHz (24);
}

// The base component is destroyed after the look member, so it must let go of the look first. The
// controls are declared after the look and are therefore gone before it.
TarvEditor::~TarvEditor() { setLookAndFeel (nullptr); }

void TarvEditor::openResizable (float storedScale)
{
    using namespace tarv::window;
    const auto smallest = sizeForScale (minScale);
    const auto largest = sizeForScale (maxScale);
    setResizable (true, true);
    setResizeLimits (smallest.x, smallest.y, largest.x, largest.y);
    // The casts keep the fraction: 760 / 700 is about 1.086, while whole-number division would
    // give 1 and force a square window.
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / static_cast<double> (designHeight));

    // Stays empty when the system reports no primary display; initialScale then has only the
    // stored scale to go by.
    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;
    const auto size = sizeForScale (initialScale (storedScale, userArea));
    setSize (size.x, size.y);
}

void TarvEditor::resized()
{
    // The scale is derived from the window's size and not kept in a member, so painting, which
    // calls the same function, cannot disagree with the children's placement.
    const float scale = tarv::window::scaleForSize (getWidth(), getHeight());
    scaledChildren.place (scale);
    // The processor outlives the window, so the next editor's constructor can read this scale back
    // through uiScale().
    processor.setUiScale (scale);
    // Silent, because a notification would run applyUiSizeChoice and set the size again from
    // inside resized().
    uiSizeBox.setText (tarv::window::percentText (scale), juce::dontSendNotification);
}

void TarvEditor::applyTailPreset()
{
    // IDs start at 1, so "Open" (ID 3) gives index 2 and a decay of 70. The limit keeps the index
    // inside the table even for ID 0, which would otherwise read index -1.
    const int index = juce::jlimit (0, 3, tailPresetBox.getSelectedId() - 1);
    // Notifies, unlike the other updates here, so that the knob's listeners carry the new value on
    // to the parameter before this call returns.
    decay.control.setValue (tailPresetDecays[index], juce::sendNotificationSync);
}

void TarvEditor::applyUiSizeChoice()
{
    const auto size = tarv::window::sizeForChoice (uiSizeBox.getSelectedId());
    // Leads to resized(), which does the rest: placement, the stored scale and the box's text.
    setSize (size.x, size.y);
}

void TarvEditor::refreshCaptureText()
{
    // Called on every tick as well, since automation can switch capture without a click. A JUCE
    // button repaints only when its text really differs.
    capture.control.setButtonText (capture.control.getToggleState() ? "RELEASE" : "CAPTURE");
}

void TarvEditor::followDecayWithTailShape()
{
    const double decayPercent = decay.control.getValue();
    int presetId = 0;
    // The first preset within 0.05 of the knob wins: 35.02 gives ID 2, "Short", while 50 matches
    // none and leaves 0, which means a custom tail. The tolerance absorbs rounding in the
    // parameter's value.
    for (int i = 0; i < 4; ++i)
        if (presetId == 0 && std::abs (decayPercent - tailPresetDecays[i]) < 0.05)
            presetId = i + 1;

    // Without notification, so the box's own handler does not move the knob.
    // setText repaints the box even when its text stays, so it is only called
    // for a change.
    if (presetId != 0)
        tailPresetBox.setSelectedId (presetId, juce::dontSendNotification);
    else if (tailPresetBox.getSelectedId() != 0 || tailPresetBox.getText() != customTail)
        tailPresetBox.setText (customTail, juce::dontSendNotification);
}
