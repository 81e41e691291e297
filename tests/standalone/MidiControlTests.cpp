/*
 * Follows a MIDI message on its way to a plug-in parameter, first stage by stage and then with the
 * stages joined. A mapper turns messages into actions by its bindings, a driver plays actions on
 * the processor that is current, and the control object is fed whole messages while the tests read
 * the parameters afterwards. The stored form of the bindings, the space key and the status line
 * for the audio device are checked as well. The driver takes its times as plain numbers, so its
 * tests never wait on a clock.
 */
#include "standalone/CaptureKey.h"
#include "standalone/DeviceLine.h"
#include "standalone/MidiBindings.h"
#include "standalone/MidiControl.h"
#include "standalone/ParameterDriver.h"

#include "processor/TarvProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using tarv::midi::Action;
using tarv::midi::Binding;
using tarv::midi::Mapper;
using tarv::midi::Source;
using tarv::midi::Trigger;
using Kind = Action::Kind;

// Takes the channel last so that most cases can leave it out; JUCE wants it first, hence the
// swapped order in the call.
juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}
juce::MidiMessage noteOn (int number, int channel = 1)
{
    // The cast picks JUCE's overload for velocities from 0 to 127; a plain int would be ambiguous
    // between that one and the float overload.
    return juce::MidiMessage::noteOn (channel, number, static_cast<juce::uint8> (100));
}
juce::MidiMessage noteOff (int number, int channel = 1) { return juce::MidiMessage::noteOff (channel, number); }

/** What the mapper makes of each message, in order: "toggle capture",
    "set mix 0.5", or "-" for nothing. */
std::vector<std::string> played (Mapper& mapper, const std::vector<juce::MidiMessage>& messages)
{
    std::vector<std::string> out;
    for (const auto& message : messages)
    {
        // The mapper remembers earlier messages, so their order matters, and its state also
        // carries over from one call of this function to the next.
        const auto action = mapper.handle (message);
        if (! action)
        {
            // A message without an action still gets an entry, which keeps the results aligned
            // with the messages one to one.
            out.push_back ("-");
            continue;
        }
        // Indexed by the integer value of the kind, so the words must stand in the order of the
        // enumerators; reordering those would print the wrong word here.
        const char* kinds[] { "press", "release", "toggle", "set" };
        auto text = std::string (kinds[static_cast<int> (action->kind)]) + " " + action->parameterId.toStdString();
        // The value is printed for this kind alone, to three decimals: controller value 64 gives
        // 64/127 = 0.50393, printed as 0.504.
        if (action->kind == Kind::set)
            text += " " + juce::String (action->value, 3).toStdString();
        out.push_back (text);
    }
    return out;
}

struct MapCase
{
    const char* what;
    std::vector<Binding> bindings;
    std::vector<juce::MidiMessage> messages;
    // One entry for each message, in the words that played() writes.
    std::vector<std::string> expected;
};

TEST (MidiMapper, TurnsMessagesIntoActions)
{
    const auto defaults = tarv::midi::defaultBindings();
    // Channel 0 stands for all channels: this binding answers the messages below, which cc() sends
    // on channel 1.
    const Binding momentaryPedal { Source::controller, 0, 64, "capture", Trigger::momentary };
    const Binding onChannel3 { Source::controller, 3, 20, "mix", Trigger::continuous };
    // A latch acts on the rise to 64 or above and is armed again below it. In the stream 70, 100,
    // 127, 63, 10, 64 the 70 toggles, the next two find the pedal already down, 63 lets it up, and
    // 64 itself counts as down and toggles again. A momentary binding uses both crossings, so a
    // second 0 in a row yields nothing.
    const MapCase cases[] {
        { "a sustain pedal latches: press toggles, release does nothing",
          defaults,
          { cc (64, 127), cc (64, 0), cc (64, 127), cc (64, 0) },
          { "toggle capture", "-", "toggle capture", "-" } },
        { "a pedal that sends a stream of values counts its crossings of 64 only",
          defaults,
          { cc (64, 70), cc (64, 100), cc (64, 127), cc (64, 63), cc (64, 10), cc (64, 64) },
          { "toggle capture", "-", "-", "-", "-", "toggle capture" } },
        { "note 36 latches on its note-on; note-off and velocity 0 release it",
          defaults,
          { noteOn (36), noteOff (36), noteOn (36), juce::MidiMessage::noteOn (1, 36, static_cast<juce::uint8> (0)) },
          { "toggle capture", "-", "toggle capture", "-" } },
        { "the mod wheel and CC 7 follow the controller's value",
          defaults,
          { cc (1, 0), cc (1, 127), cc (7, 64) },
          { "set tighten 0.000", "set tighten 1.000", "set mix 0.504" } },
        { "a default binding takes every channel", defaults, { cc (64, 127, 16) }, { "toggle capture" } },
        { "a momentary pedal presses and releases",
          { momentaryPedal },
          { cc (64, 127), cc (64, 90), cc (64, 0), cc (64, 0) },
          { "press capture", "-", "release capture", "-" } },
        { "a binding on one channel takes that channel only",
          { onChannel3 },
          { cc (20, 127, 1), cc (20, 127, 3) },
          { "-", "set mix 1.000" } },
        { "unbound controllers and notes, and other messages, do nothing",
          defaults,
          { cc (65, 127), noteOn (37), juce::MidiMessage::pitchWheel (1, 9000), juce::MidiMessage::programChange (1, 3),
            juce::MidiMessage::allNotesOff (1) },
          { "-", "-", "-", "-", "-" } },
    };
    for (const auto& c : cases)
    {
        // Each case needs a mapper of its own: the bindings differ, and the second case ends with
        // controller 64 down while later ones begin by pressing it.
        Mapper mapper (c.bindings);
        EXPECT_EQ (played (mapper, c.messages), c.expected) << c.what;
    }
}

TEST (MidiMapper, LearnsAControllerOrANoteAndForgets)
{
    Mapper mapper (tarv::midi::defaultBindings());
    // A message that cannot be a source is refused by the return value. A note-off is refused too,
    // so letting go of a key does not bind it.
    EXPECT_FALSE (mapper.learn (juce::MidiMessage::pitchWheel (1, 100), "mix", false));
    EXPECT_FALSE (mapper.learn (noteOff (40), "mix", false));

    // The channel is learnt along with the number: the binding made on channel 2 ignores the same
    // controller on channel 1. The last argument picks the trigger; with false the parameter
    // follows the value, with true, as for "manual" below, a press toggles it.
    ASSERT_TRUE (mapper.learn (cc (20, 5, 2), "mix", false));
    EXPECT_EQ (played (mapper, { cc (20, 127, 2), cc (20, 127, 1) }),
               (std::vector<std::string> { "set mix 1.000", "-" }));

    // A learnt source takes over from the binding that held it.
    ASSERT_TRUE (mapper.learn (cc (64, 127, 5), "manual", true));
    // The pedal was at 127 when it was learnt, so a 0 comes first to make the next 127 a clear
    // rise. The silence on channel 1 shows that the default binding of controller 64, which took
    // all channels, is gone altogether and not just on channel 5.
    EXPECT_EQ (played (mapper, { cc (64, 0, 5), cc (64, 127, 5), cc (64, 0, 1), cc (64, 127, 1) }),
               (std::vector<std::string> { "-", "toggle manual", "-", "-" }));

    // Forgetting goes by parameter, not by source. Controller 64 has already left "capture", so
    // note 36 is the default source left to try.
    mapper.forget ("capture");
    EXPECT_EQ (played (mapper, { noteOn (36) }), std::vector<std::string> { "-" });
    for (const auto& binding : mapper.bindings())
        EXPECT_NE (binding.parameterId, "capture");
}

struct StoredCase
{
    const char* what;
    const char* xml;
    // Kept and dropped add up to the number of child elements in the XML, since an element of an
    // unknown name counts as dropped as well.
    int expectedKept;
    int expectedDropped;
};

TEST (MidiBindingsInSettings, KeepsSoundBindingsAndDropsTheRest)
{
    // The parameters that a stored binding may name; "volume" is missing here, which is why its
    // case is dropped.
    const juce::StringArray ids { "capture", "mix", "tighten" };
    // Numbers must be written as plain integers within range. A lenient reading would take "7.5"
    // as 7, and an empty channel as 0, which would open the binding to all channels.
    const StoredCase cases[] {
        { "a sound binding",
          R"(<B><BINDING source="cc" channel="0" number="64" parameter="capture" trigger="latch"/></B>)", 1, 0 },
        { "an unknown parameter",
          R"(<B><BINDING source="cc" channel="0" number="64" parameter="volume" trigger="latch"/></B>)", 0, 1 },
        { "CC 300", R"(<B><BINDING source="cc" channel="0" number="300" parameter="mix" trigger="continuous"/></B>)", 0,
          1 },
        { "a negative channel",
          R"(<B><BINDING source="cc" channel="-1" number="7" parameter="mix" trigger="continuous"/></B>)", 0, 1 },
        { "channel 17", R"(<B><BINDING source="cc" channel="17" number="7" parameter="mix" trigger="continuous"/></B>)",
          0, 1 },
        { "a number that is not written as one",
          R"(<B><BINDING source="cc" channel="0" number="7.5" parameter="mix" trigger="continuous"/>)"
          R"(<BINDING source="cc" channel="0" number="0x7" parameter="mix" trigger="continuous"/>)"
          R"(<BINDING source="cc" channel="" number="7" parameter="mix" trigger="continuous"/></B>)",
          0, 3 },
        { "an unknown source, trigger or element",
          R"(<B><BINDING source="pitch" channel="0" number="7" parameter="mix" trigger="continuous"/>)"
          R"(<BINDING source="cc" channel="0" number="7" parameter="mix" trigger="sometimes"/>)"
          R"(<OTHER source="cc" channel="0" number="7" parameter="mix" trigger="continuous"/></B>)",
          0, 3 },
        { "two bindings of one source keep the first",
          R"(<B><BINDING source="note" channel="2" number="36" parameter="capture" trigger="momentary"/>)"
          R"(<BINDING source="note" channel="2" number="36" parameter="mix" trigger="continuous"/></B>)",
          1, 1 },
    };
    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        // Stops at a mistake in the table's own XML, before the null pointer would be dereferenced
        // below.
        ASSERT_NE (xml, nullptr) << c.what;
        // Starts at a count that cannot occur, so a reader that never sets it fails even the cases
        // expecting 0.
        int dropped = -1;
        EXPECT_EQ (tarv::midi::fromXml (*xml, ids, dropped).size(), static_cast<std::size_t> (c.expectedKept))
            << c.what;
        EXPECT_EQ (dropped, c.expectedDropped) << c.what;
    }
}

TEST (MidiBindingsInSettings, ReadsBackWhatItWrites)
{
    auto bindings = tarv::midi::defaultBindings();
    // Channel 16 and note 127 are the highest that MIDI has, so the upper bounds must be inclusive
    // on the way back in.
    bindings.push_back ({ Source::note, 16, 127, "mix", Trigger::momentary });
    int dropped = -1;
    // Compares whole vectors, so the order of the bindings has to survive too.
    EXPECT_EQ (tarv::midi::fromXml (*tarv::midi::toXml (bindings), { "capture", "mix", "tighten" }, dropped), bindings);
    EXPECT_EQ (dropped, 0);
}

tarv::midi::ParameterDriver::ProcessorSource source (TarvProcessor& processor)
{
    // Holds a reference, so the processor must outlive whatever keeps the returned function.
    return [&processor]() -> juce::AudioProcessor* { return &processor; };
}

float valueOf (TarvProcessor& processor, const char* id)
{
    // The id must name an existing parameter, because the result of find() is used unchecked. The
    // value is JUCE's normalised one, from 0 to 1.
    return tarv::midi::ParameterDriver (processor).find (id)->getValue();
}

/** Counts the gestures and changes a parameter reports, as a host hears them. */
struct GestureLog final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    // JUCE reports both ends of a gesture through this one callback, and the flag tells them
    // apart.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    std::vector<float> values;
    int begins = 0, ends = 0;
};

TEST (ParameterDriver, PlaysEachChangeAsAGesture)
{
    TarvProcessor processor;
    tarv::midi::ParameterDriver driver (processor);
    GestureLog log;
    driver.find ("capture")->addListener (&log);

    // The second argument is the time of the action, the third the shortest time a press must
    // last, in the same unit.
    driver.apply ({ Kind::toggle, "capture" }, 0.0, 10.0);
    driver.apply ({ Kind::toggle, "capture" }, 1.0, 10.0);
    driver.apply ({ Kind::set, "mix", 0.25f }, 2.0, 10.0);
    // An unknown parameter must be passed over quietly, as a binding may outlive the parameter it
    // names.
    driver.apply ({ Kind::toggle, "no such parameter" }, 3.0, 10.0);

    // The log listens to "capture" alone, so the change of "mix" does not appear: two toggles from
    // 0 give 1 and then 0, each within its own gesture.
    EXPECT_EQ (log.values, (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 0.25f);
    // The log is declared after the processor and so destroyed before it; left registered, it
    // would be a dangling pointer in the parameter.
    driver.find ("capture")->removeListener (&log);
}

TEST (ParameterDriver, HoldsAQuickTapUntilTheAudioHasReadIt)
{
    TarvProcessor processor;
    tarv::midi::ParameterDriver driver (processor);
    auto& capture = *driver.find ("capture");

    driver.apply ({ Kind::press, "capture" }, 100.0, 10.0);
    // The press at 100 must last 10, so this release, coming after 3, is put off until 110.
    driver.apply ({ Kind::release, "capture" }, 103.0, 10.0);
    EXPECT_EQ (capture.getValue(), 1.0f) << "released before a block could read the press";
    // True means that a release is still waiting, so the caller has to ask again.
    EXPECT_TRUE (driver.releaseDue (109.0));
    EXPECT_EQ (capture.getValue(), 1.0f);
    // The limit is inclusive: at 110 the call itself carries out the release and reports that
    // nothing waits any more.
    EXPECT_FALSE (driver.releaseDue (110.0));
    EXPECT_EQ (capture.getValue(), 0.0f);

    // A held press releases at once; a new press cancels a waiting release.
    driver.apply ({ Kind::press, "capture" }, 200.0, 10.0);
    // The press has lasted 50 by now, well over 10, so there is nothing to wait for and no call of
    // releaseDue() is needed.
    driver.apply ({ Kind::release, "capture" }, 250.0, 10.0);
    EXPECT_EQ (capture.getValue(), 0.0f);
    driver.apply ({ Kind::press, "capture" }, 300.0, 10.0);
    driver.apply ({ Kind::release, "capture" }, 301.0, 10.0);
    driver.apply ({ Kind::press, "capture" }, 302.0, 10.0);
    // The release at 301 would have fallen due at 310. The press at 302 withdrew it, so even at
    // 400 the parameter stays on; otherwise the old release would cut off the new press.
    EXPECT_FALSE (driver.releaseDue (400.0));
    EXPECT_EQ (capture.getValue(), 1.0f);
}

TEST (ParameterDriver, PlaysTheProcessorOfTheMomentAfterAReset)
{
    // The window's "Reset to default state" deletes the processor and makes a new one.
    auto first = std::make_unique<TarvProcessor>();
    juce::AudioProcessor* current = first.get();
    // The function reads the variable each time it is called, so the driver sees a replacement
    // without being told.
    tarv::midi::ParameterDriver driver ([&current] { return current; });
    driver.apply ({ Kind::set, "mix", 0.25f }, 0.0, 10.0);
    EXPECT_FLOAT_EQ (valueOf (*first, "mix"), 0.25f);

    // Cleared before the processor is deleted, so the driver can never be handed a pointer to a
    // dead one.
    current = nullptr;
    first.reset();
    // With no processor this toggle is lost, not saved up: the one at 2.0 must be the first that
    // the new processor gets, taking it from 0 to 1.
    driver.apply ({ Kind::toggle, "capture" }, 1.0, 10.0);
    EXPECT_EQ (driver.find ("capture"), nullptr);

    TarvProcessor second;
    current = &second;
    driver.apply ({ Kind::toggle, "capture" }, 2.0, 10.0);
    EXPECT_EQ (valueOf (second, "capture"), 1.0f);
}

TEST (MidiControl, KeepsALearntBindingInTheSettingsForTheNextStart)
{
    TarvProcessor processor;
    juce::AudioDeviceManager devices;
    juce::PropertySet settings;
    {
        // The inner scope ends the first control before the second is made; the binding reaches
        // the second through the settings they share.
        tarv::midi::MidiControl control (source (processor), devices, settings,
                                         { "tarv-tests-unused", "tarv-tests-unused" });
        control.learn ("mix");
        // The next usable message after learn() completes it, and learning() then returns an empty
        // string again.
        control.play (cc (21, 3));
        EXPECT_TRUE (control.learning().isEmpty());
    }
    tarv::midi::MidiControl restarted (source (processor), devices, settings,
                                       { "tarv-tests-unused", "tarv-tests-unused" });
    restarted.play (cc (21, 127));
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 1.0f);
    // Going to both ends shows that the parameter follows the controller, whatever value it had at
    // the start.
    restarted.play (cc (21, 0));
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 0.0f);
    // The defaults stay beside it.
    restarted.play (cc (64, 127));
    EXPECT_EQ (valueOf (processor, "capture"), 1.0f);
}

TEST (MidiControl, StartsWithoutTheBindingsItCannotUse)
{
    TarvProcessor processor;
    juce::AudioDeviceManager devices;
    juce::PropertySet settings;
    // PropertySet stores the XML as text, so the parsed element may go at the end of this
    // statement.
    settings.setValue (
        "midiBindings",
        juce::parseXML (R"(<MIDIBINDINGS>)"
                        R"(<BINDING source="cc" channel="0" number="5" parameter="nothing" trigger="continuous"/>)"
                        R"(<BINDING source="cc" channel="0" number="300" parameter="mix" trigger="continuous"/>)"
                        R"(<BINDING source="cc" channel="-1" number="7" parameter="mix" trigger="continuous"/>)"
                        R"(<BINDING source="cc" channel="0" number="9" parameter="mix" trigger="continuous"/>)"
                        R"(</MIDIBINDINGS>)")
            .get());
    tarv::midi::MidiControl control (source (processor), devices, settings,
                                     { "tarv-tests-unused", "tarv-tests-unused" });
    // Of the four stored bindings only controller 9 is usable. A count of 1 also shows that the
    // defaults are not added to a stored set, even one that lost entries.
    ASSERT_EQ (control.bindings().size(), 1u);
    control.play (cc (9, 0));
    EXPECT_FLOAT_EQ (valueOf (processor, "mix"), 0.0f);
}

TEST (CaptureKey, SpaceTogglesCaptureAndOtherKeysPassOn)
{
    TarvProcessor processor;
    tarv::midi::ParameterDriver driver (processor);
    tarv::midi::CaptureKey key (driver);
    juce::Component window;

    // True tells JUCE that the key is used up; false lets it travel on to other handlers.
    EXPECT_TRUE (key.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &window));
    EXPECT_EQ (valueOf (processor, "capture"), 1.0f);
    EXPECT_TRUE (key.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &window));
    EXPECT_EQ (valueOf (processor, "capture"), 0.0f);
    // Space with Shift is a different key press, so the modifiers have to be compared along with
    // the key code.
    for (const auto other :
         { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress ('c'),
           juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0) })
        EXPECT_FALSE (key.keyPressed (other, &window));
    EXPECT_EQ (valueOf (processor, "capture"), 0.0f);
}

TEST (DeviceLine, SaysWhatTheDeviceDoesAndWhatToDo)
{
    using tarv::device::State;
    struct LineCase
    {
        // In order: the device type, its name, whether it is running, whether its inputs are
        // connected, and the parameter being learnt, if there is one.
        State state;
        const char* expected;
        bool warning;
    };
    // Several conditions can hold at once, and the cases fix which one wins. Learning comes before
    // a stopped device and is no warning; a stopped device comes before unconnected inputs.
    // Unconnected inputs matter with JACK but not with ALSA, which still reads as playing.
    const LineCase cases[] {
        { { "JACK", "system", true, true, {} }, "playing through the JACK server", false },
        { { "JACK", "system", true, false, {} }, "inputs not connected: Options > Audio/MIDI Settings", true },
        { { "JACK", "system", false, false, {} },
          "audio stopped: the JACK server is gone; trying again every 2 s",
          true },
        { { "ALSA", "hw:1", false, true, {} },
          "audio stopped: ALSA device \"hw:1\" is gone; trying again every 2 s",
          true },
        { { "ALSA", "hw:1", true, false, {} }, "playing through ALSA device \"hw:1\"", false },
        { { "", "", false, true, {} }, "no audio device: Options > Audio/MIDI Settings", true },
        { { "JACK", "system", false, false, "Wet mix" },
          "MIDI learn: move a controller or press a note for Wet mix (Esc cancels)",
          false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tarv::device::lineFor (c.state), c.expected);
        EXPECT_EQ (tarv::device::isWarning (c.state), c.warning) << c.expected;
    }
}
} // namespace
