/*
 * Exercises the opened editor's controls through the shared fixture, from both ends: a parameter
 * is changed and the control read, or a control is changed with a synchronous notification and the
 * parameter read back with plain(). Bound values arrive through the attachments without a tick.
 * What the editor derives from them, such as the capture button's text, the tail shape shown for a
 * decay and which of two sliders is enabled, is checked after tick(). Other tests pin down styles,
 * captions, item lists and value texts, so a change of layout or wording shows up here.
 */
#include "EditorFixture.h"

namespace
{
using Editor = EditorFixture;

/** The eleven main sliders, in the order they are laid out. */
const char* const mainSliderIds[] { "sweep", "mix",    "crush",  "output", "tempo", "cutoff",
                                    "drive", "chorus", "phaser", "delay",  "room" };

TEST_F (Editor, SlidersAreBoundToTheirParameters)
{
    // The five knobs outside the main row come first, then the eleven main sliders.
    const char* ids[] { "tighten", "decay", "resonance", "roomTime", "roomTone", "sweep",  "mix",   "crush",
                        "output",  "tempo", "cutoff",    "drive",    "chorus",   "phaser", "delay", "room" };
    for (const auto* id : ids)
    {
        // A quarter of the normalised range is a different value for every parameter than its default.
        parameter (id).setValueNotifyingHost (0.25f);
        // The slider holds a double and the parameter a float, so the comparison is made in float
        // with a small tolerance.
        EXPECT_FLOAT_EQ (static_cast<float> (slider (id).getValue()), plain (id)) << id;
        // Guards the check above: if a quarter happened to be the default, a slider that never
        // moved would pass too.
        EXPECT_NE (plain (id), parameter (id).convertFrom0to1 (parameter (id).getDefaultValue())) << id;
    }
}

TEST_F (Editor, ButtonsAndBoxesAreBoundToTheirParameters)
{
    // First direction, parameter to control: the values are set here and read from the controls
    // with no tick in between.
    automate ("capture", 1.0f);
    automate ("host", 0.0f);
    automate ("manualMode", 0.0f);
    EXPECT_TRUE (button ("capture").getToggleState());
    EXPECT_FALSE (button ("host").getToggleState());
    EXPECT_FALSE (button ("manualMode").getToggleState());

    // A choice is given by its index counted from 0, so 2 is the third filter mode and 7 the
    // eighth loop length, 1/128.
    automate ("filterMode", 2.0f);
    automate ("start", 0.0f);
    automate ("end", 7.0f);
    EXPECT_EQ (box ("filterMode").getText(), "Band-pass");
    EXPECT_EQ (box ("start").getText(), "1 bar");
    EXPECT_EQ (box ("end").getText(), "1/128");

    // Second direction, control to parameter. The synchronous notification lets the attachment
    // write the parameter before the next line reads it.
    box ("start").setSelectedId (4, juce::sendNotificationSync); // "1/8" is choice index 3
    EXPECT_EQ (plain ("start"), 3.0f);

    // A click toggles the state and notifies the button's listeners, as this does.
    button ("capture").setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain ("capture"), 0.0f);
    // Manual mode was turned off above, so reading 1 here needs a real change, just as capture had
    // been on before it was released.
    button ("manualMode").setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plain ("manualMode"), 1.0f);
}

TEST_F (Editor, KnobSettings)
{
    auto& tighten = slider ("tighten");
    auto& decay = slider ("decay");
    EXPECT_EQ (tighten.getComponentID(), "tighten");
    EXPECT_EQ (decay.getComponentID(), "decay");
    for (auto* knob : { &tighten, &decay })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
    }
    // JUCE counts this in pixels of drag for the full range, so a higher figure makes a slower
    // knob: decay needs 30 pixels more than tighten.
    EXPECT_EQ (tighten.getMouseDragSensitivity(), 130);
    EXPECT_EQ (decay.getMouseDragSensitivity(), 160);
    // These are in the parameters' plain units, not normalised: tighten returns to no tightening
    // and decay to 100, the Full tail.
    EXPECT_EQ (tighten.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (decay.getDoubleClickReturnValue(), 100.0);
    EXPECT_TRUE (tighten.getTooltip().startsWith ("Capture audio, then turn clockwise"));
    EXPECT_TRUE (decay.getTooltip().contains ("FULL REPEAT means it extends to the loop end."));
    EXPECT_EQ (button ("capture").getTooltip(),
               "Capture recent incoming audio. Click again to release. Automate Capture loop in your DAW.");
    EXPECT_TRUE (button ("capture").getClickingTogglesState());
}

TEST_F (Editor, TextBoxSlidersStylesAndSizes)
{
    // The tips below are paired with these IDs by index, so both lists must keep the same order.
    const char* detailIds[] { "resonance", "roomTime", "roomTone" };
    const char* detailTips[] { "Emphasize the cutoff. High resonance can increase level; lower Output if needed.",
                               "Room tail time, 0.3 to 6 seconds; separate from each repeat's Tail control.",
                               "Dark to airy Room tail. Does not change the dry loop filter." };
    for (std::size_t i = 0; i < 3; ++i)
    {
        auto& s = slider (detailIds[i]);
        EXPECT_EQ (s.getComponentID(), detailIds[i]);
        EXPECT_EQ (s.getTooltip(), detailTips[i]);
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (s.getTextBoxWidth(), 90);
        EXPECT_EQ (s.getTextBoxHeight(), 23);
        EXPECT_TRUE (s.isTextBoxEditable());
    }

    // The loop variable is a juce::String so that == compares the text; two const char pointers
    // would be compared by address.
    for (const juce::String id : mainSliderIds)
    {
        auto& s = slider (id);
        // Cutoff and room are the two knobs among the main sliders; the other nine are horizontal
        // bars.
        const bool rotary = id == "cutoff" || id == "room";
        EXPECT_EQ (s.getSliderStyle(),
                   rotary ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearHorizontal)
            << id;
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxBelow) << id;
        EXPECT_EQ (s.getTextBoxWidth(), 90) << id;
        EXPECT_EQ (s.getTextBoxHeight(), 22) << id;
        EXPECT_TRUE (s.isTextBoxEditable()) << id;
        // Unlike the knobs checked above, the main sliders carry no component ID and no tooltip.
        EXPECT_TRUE (s.getComponentID().isEmpty()) << id;
        EXPECT_TRUE (s.getTooltip().isEmpty()) << id;
    }
}

TEST_F (Editor, EveryTextBoxTakesTheLooksColours)
{
    // Tighten and decay are left out because they have no text box.
    std::vector<juce::Slider*> withBoxes { &slider ("resonance"), &slider ("roomTime"), &slider ("roomTone") };
    for (const auto* id : mainSliderIds)
        withBoxes.push_back (&slider (id));

    for (auto* slider : withBoxes)
    {
        // JUCE makes the text box a Label child of the slider and offers no accessor for it, so it
        // is searched for among the children.
        const juce::Label* box = nullptr;
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        // An assertion rather than an expectation, since the lines below dereference the pointer.
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack)
            << slider->getName() << slider->getComponentID() << " " << slider->getTextFromValue (slider->getValue());
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xffedf5ee));
    }
}

TEST_F (Editor, BoxesHoldTheirItems)
{
    // Joins the items as "id:text", so a single comparison covers their number, order, IDs and
    // texts, as in "1:Pluck,2:Short".
    const auto items = [] (const juce::ComboBox& box)
    {
        juce::StringArray result;
        for (int i = 0; i < box.getNumItems(); ++i)
            result.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));
        return result.joinIntoString (",");
    };
    EXPECT_EQ (items (box ("tailPreset")), "1:Pluck,2:Short,3:Open,4:Full");
    EXPECT_EQ (items (box ("filterMode")), "1:Low-pass,2:High-pass,3:Band-pass");
    EXPECT_EQ (items (box ("uiSize")), "1:60%,2:75%,3:90%,4:100%,5:125%");
    for (const auto* id : { "start", "end" })
        EXPECT_EQ (items (box (id)), "1:1 bar,2:1/2,3:1/4,4:1/8,5:1/16,6:1/32,7:1/64,8:1/128") << id;

    EXPECT_EQ (box ("tailPreset").getComponentID(), "tailPreset");
    EXPECT_EQ (box ("filterMode").getComponentID(), "filterMode");
    EXPECT_EQ (box ("uiSize").getComponentID(), "uiSize");
    EXPECT_EQ (box ("tailPreset").getText(), "Tail shape") << "before the first tick";
    // ID 0 means that no item is selected, so "Tail shape" above is a placeholder and not one of
    // the four items.
    EXPECT_EQ (box ("tailPreset").getSelectedId(), 0);
    EXPECT_EQ (button ("manualMode").getButtonText(), "MANUAL");
    EXPECT_EQ (button ("host").getButtonText(), "HOST SYNC");
}

TEST_F (Editor, ChoiceBoxesListTheirParametersChoices)
{
    for (const auto* id : { "start", "end", "filterMode" })
    {
        // The cast to a reference throws if the parameter is not a choice, which fails the test
        // instead of passing over it.
        const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (parameter (id)).choices;
        auto& shown = box (id);
        // Stops here on a mismatch, so the loop compares items that both lists have.
        ASSERT_EQ (shown.getNumItems(), choices.size()) << id;
        for (int i = 0; i < choices.size(); ++i)
        {
            EXPECT_EQ (shown.getItemText (i), choices[i]) << id;
            EXPECT_EQ (shown.getItemId (i), i + 1) << id << ": the attachment maps choice i to item i + 1";
        }
    }
}

TEST_F (Editor, LabelsCaptionTheBoxesAndMainSliders)
{
    // The two loop boxes come first, then the main sliders in the order of mainSliderIds. The last
    // caption, "MIX", therefore belongs to room, while the mix slider's is "DRY / WET".
    const char* expected[] { "INITIAL LOOP", "MINIMUM LOOP", "CONTRACT / BEATS", "DRY / WET",
                             "BIT CRUSH",    "OUTPUT / dB",  "MANUAL BPM",       "CUTOFF",
                             "DRIVE",        "CHORUS",       "PHASER",           "DELAY",
                             "MIX" };
    const auto labels = captions();
    // The labels are matched by position, so the counts must agree before expected is indexed.
    ASSERT_EQ (labels.size(), std::size (expected));
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        const auto& label = *labels[i];
        EXPECT_EQ (label.getText(), expected[i]);
        EXPECT_EQ (label.getFont().getHeight(), 11.0f);
        EXPECT_TRUE (label.getFont().isBold());
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff99aaa5));
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (label.isVisible());
    }
}

TEST_F (Editor, ValueTextsShownInTheBoxes)
{
    // Defaults: mix 1, output 0 dB, tempo 120, cutoff 20 kHz, room time 1.8 s, room tone 0.5.
    EXPECT_EQ (slider ("mix").getTextFromValue (slider ("mix").getValue()), "100%");
    // A value is passed in directly from here on, which tests the formatting without moving the
    // slider.
    EXPECT_EQ (slider ("output").getTextFromValue (0.0), "0.0 dB");
    EXPECT_EQ (slider ("tempo").getTextFromValue (120.0), "120");
    EXPECT_EQ (slider ("cutoff").getTextFromValue (20000.0), "20.0 kHz");
    EXPECT_EQ (slider ("roomTime").getTextFromValue (1.8), "1.80 s");
    EXPECT_EQ (slider ("roomTone").getTextFromValue (0.5), "50%");

    // "sweep" keeps the parameter's own text.
    auto& sweep = parameter ("sweep");
    // The slider's text function takes the plain value and the parameter's takes the normalised
    // one, hence the conversion of 8.
    EXPECT_EQ (slider ("sweep").getTextFromValue (8.0), sweep.getText (sweep.convertTo0to1 (8.0f), 0));
}

/** Types into a slider's text box as a user does and presses return. */
void typeInto (juce::Slider& slider, const juce::String& text)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            // With a synchronous notification the slider has parsed the text and updated its value
            // by the time this returns, so callers can check the parameter straight away.
            box->setText (text, juce::sendNotificationSync);
            return;
        }
    // FAIL returns from this helper alone; the calling test carries on and records its own
    // failures.
    FAIL() << "no text box";
}

TEST_F (Editor, TypedValuesReachTheParameters)
{
    struct Case
    {
        juce::Slider* slider;
        const char* typed;
        const char* id;
        float expected;
    };
    // The cases run in order on one editor. Units are optional and scale the number: "2.5k" gives
    // 2500 Hz, and both "50" and "50%" give 0.5 on a slider that shows percent.
    const Case cases[] {
        { &slider ("cutoff"), "2.5k", "cutoff", 2500.0f },
        { &slider ("cutoff"), "1.2 kHz", "cutoff", 1200.0f },
        { &slider ("cutoff"), "800", "cutoff", 800.0f },
        { &slider ("mix"), "50", "mix", 0.5f },
        { &slider ("crush"), "50%", "crush", 0.5f },
        { &slider ("resonance"), "25%", "resonance", 0.25f },
        { &slider ("roomTime"), "2.5 s", "roomTime", 2.5f },
        { &slider ("output"), "-6 dB", "output", -6.0f },
        { &slider ("tempo"), "90", "tempo", 90.0f },
        { &slider ("tempo"), "fast", "tempo", 30.0f }, // no number reads 0, limited to the range
    };
    for (const auto& c : cases)
    {
        typeInto (*c.slider, c.typed);
        EXPECT_FLOAT_EQ (plain (c.id), c.expected) << c.typed;
    }
    // The last cutoff case left 800, and the later ones touch other sliders. Below the kilohertz
    // range the text is in whole Hz.
    EXPECT_EQ (slider ("cutoff").getTextFromValue (slider ("cutoff").getValue()), "800 Hz");
}

TEST_F (Editor, TailPresetsSetTheDecay)
{
    const float decays[] { 10.0f, 35.0f, 70.0f, 100.0f }; // Pluck, Short, Open, Full
    for (int id = 1; id <= 4; ++id)
    {
        // Starts from 50, which matches none of the four shapes, so the expected decay can come
        // from the selection alone.
        automate ("decay", 50.0f);
        box ("tailPreset").setSelectedId (id, juce::sendNotificationSync);
        // Item IDs count from 1 and the array from 0: ID 3, Open, reads decays[2], which is 70.
        EXPECT_FLOAT_EQ (plain ("decay"), decays[id - 1]) << box ("tailPreset").getItemText (id - 1);
    }
}

TEST_F (Editor, DoubleClickValuesOfTheLargeKnobs)
{
    // Both knobs are moved off their return values first, or the checks at the end would pass
    // without any change.
    automate ("tighten", 60.0f);
    automate ("decay", 20.0f);
    // Sets the value a double-click would set, without simulating the mouse.
    for (auto* knob : { &slider ("tighten"), &slider ("decay") })
        knob->setValue (knob->getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_EQ (plain ("tighten"), 0.0f);
    EXPECT_EQ (plain ("decay"), 100.0f);
}

TEST_F (Editor, TickFollowsTheDecayWithTheTailShapeBox)
{
    struct Case
    {
        float decay;
        int selectedId;
        const char* shown;
    };
    // The figures close in on the tolerance around a shape: 35.04 is 0.04 off and still counts as
    // Short, 35.06 is 0.06 off and does not. Custom tails follow matching ones, so an earlier
    // selection must also be cleared.
    const Case cases[] {
        { 10.0f, 1, "Pluck" }, { 35.04f, 2, "Short" }, { 35.06f, 0, "Custom tail" },
        { 69.96f, 3, "Open" }, { 100.0f, 4, "Full" },  { 50.0f, 0, "Custom tail" },
    };
    for (const auto& c : cases)
    {
        automate ("decay", c.decay);
        tick();
        EXPECT_EQ (box ("tailPreset").getSelectedId(), c.selectedId) << c.decay;
        EXPECT_EQ (box ("tailPreset").getText(), c.shown) << c.decay;
        // Selecting Short by hand writes 35, so a handler run by the tick would turn a decay of
        // 35.04 into 35 and overwrite the host's automation.
        EXPECT_FLOAT_EQ (plain ("decay"), c.decay) << "the box's own handler must not run";
    }
}

TEST_F (Editor, TickShowsHostAutomationOfCapture)
{
    EXPECT_EQ (button ("capture").getButtonText(), "CAPTURE");
    automate ("capture", 1.0f);
    tick();
    EXPECT_EQ (button ("capture").getButtonText(), "RELEASE");
    // Goes back as well, since a button that changed its text just once would pass the first half.
    automate ("capture", 0.0f);
    tick();
    EXPECT_EQ (button ("capture").getButtonText(), "CAPTURE");
}

TEST_F (Editor, OpeningWhileCaptureIsOnShowsRelease)
{
    // The first editor is closed before the parameter changes, so the new one has to read
    // capture's state while it is built. No tick is called here that could correct the text later.
    editor.reset();
    automate ("capture", 1.0f);
    openEditor();
    EXPECT_EQ (button ("capture").getButtonText(), "RELEASE");
}

TEST_F (Editor, TickEnablesTheManualOrTheSweepControl)
{
    // Until the first tick both are enabled.
    EXPECT_TRUE (slider ("tighten").isEnabled());
    EXPECT_TRUE (slider ("sweep").isEnabled());

    // Manual mode chooses which slider is in use: off leaves sweep enabled, on leaves tighten.
    // Switching both ways shows that a tick enables a slider again as well as disabling it.
    automate ("manualMode", 0.0f);
    tick();
    EXPECT_FALSE (slider ("tighten").isEnabled());
    EXPECT_TRUE (slider ("sweep").isEnabled());

    automate ("manualMode", 1.0f);
    tick();
    EXPECT_TRUE (slider ("tighten").isEnabled());
    EXPECT_FALSE (slider ("sweep").isEnabled());
}
} // namespace
