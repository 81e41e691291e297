#pragma once

#include "JackMidiInput.h"
#include "MidiBindings.h"
#include "MidiQueue.h"
#include "ParameterDriver.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace tarv::midi
{
/** The app's MIDI control: messages from the sequencer inputs enabled in
    the device manager and from the JACK port come through two queues to the
    message thread, where the bindings turn them into parameter gestures.
    The bindings live in the settings under "midiBindings". */
class MidiControl final : private juce::MidiInputCallback, private juce::Timer
{
public:
    MidiControl (ParameterDriver::ProcessorSource processor, juce::AudioDeviceManager& devices,
                 juce::PropertySet& settings, JackMidiInput::Names names);
    ~MidiControl() override;

    /** Plays one message as if it had come in (the message thread only). */
    void play (const juce::MidiMessage& message);

    /** The next controller or note-on binds to the parameter. */
    void learn (const juce::String& parameterId);
    void cancelLearning();
    const juce::String& learning() const { return learningId; }

    const std::vector<Binding>& bindings() const { return mapper.bindings(); }
    void forget (const juce::String& parameterId);
    void forgetBinding (std::size_t index);
    void setTrigger (std::size_t index, Trigger trigger);

    ParameterDriver& parameters() { return driver; }
    JackMidiInput& jack() { return jackInput; }

    /** Called on the message thread when a binding is learnt. */
    std::function<void()> onBindingsChanged;

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;
    void timerCallback() override;
    void save();
    double minimumHoldMs() const;

    juce::AudioDeviceManager& devices;
    juce::PropertySet& settings;
    ParameterDriver driver;
    Mapper mapper;
    MidiQueue fromSequencer, fromJack;
    JackMidiInput jackInput;
    juce::String learningId;
};
} // namespace tarv::midi
