/*
 * Brings MIDI from the sequencer's devices and from JACK to the parameters. Each source fills its
 * own queue on its own thread; a 2 ms timer drains both on the message thread, where a message
 * either completes a pending learn or goes through the mapper to the driver. Bindings are read
 * from the settings at construction and written back after each edit.
 */
#include "MidiControl.h"

#include "SettingsFile.h"

namespace tarv::midi
{
namespace
{
constexpr const char* bindingsKey = "midiBindings";

/** The bindings in the settings; those it cannot use are left out of the
    settings too. */
std::vector<Binding> storedBindings (juce::PropertySet& settings, const juce::StringArray& parameterIds)
{
    // A missing key means a first start. A stored empty list stays empty, so forgotten bindings do
    // not come back as defaults.
    if (! settings.containsKey (bindingsKey))
        return defaultBindings();
    const auto xml = settings.getXmlValue (bindingsKey);
    // Text that is not XML counts as one dropped binding and leaves an empty list.
    int dropped = xml == nullptr ? 1 : 0;
    auto bindings = xml == nullptr ? std::vector<Binding>() : fromXml (*xml, parameterIds, dropped);
    if (dropped > 0)
        settings.setValue (bindingsKey, toXml (bindings).get());
    if (dropped > 0)
        settings::warn (juce::String (dropped) + " of the MIDI bindings in the settings name no control or MIDI "
                        + "message of the app and are left out; the others play");
    return bindings;
}
} // namespace

MidiControl::MidiControl (ParameterDriver::ProcessorSource processor, juce::AudioDeviceManager& deviceManager,
                          juce::PropertySet& settingsToUse, JackMidiInput::Names names)
    : devices (deviceManager),
      settings (settingsToUse),
      driver (std::move (processor)),
      mapper (storedBindings (settingsToUse, driver.parameterIds())),
      jackInput (std::move (names), fromJack)
{
    // The empty identifier asks for messages from all enabled inputs.
    devices.addMidiInputDeviceCallback ({}, this);
    startTimer (2);
}

MidiControl::~MidiControl()
{
    // The timer and both sources stop here, before the queues and the mapper they use are
    // destroyed.
    stopTimer();
    devices.removeMidiInputDeviceCallback ({}, this);
    jackInput.close();
}

// The sequencer's reader thread: the message waits in the queue.
void MidiControl::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    fromSequencer.push (message.getRawData(), message.getRawDataSize());
}

void MidiControl::timerCallback()
{
    // Read before draining, so a press played in this pass is stamped no earlier than the time
    // releaseDue gets.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto take = [this] (const juce::MidiMessage& message) { play (message); };
    fromSequencer.drain (take);
    fromJack.drain (take);
    driver.releaseDue (now);
}

// A buffer of 512 samples at 48000 Hz gives 2000 * 512 / 48000, about 21.3 ms. With no device or
// no sample rate it is 50 ms.
double MidiControl::minimumHoldMs() const
{
    // Two periods: the block that reads the press may have begun already.
    if (auto* device = devices.getCurrentAudioDevice())
        if (device->getCurrentSampleRate() > 0.0)
            return 2000.0 * device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
    return 50.0;
}

void MidiControl::play (const juce::MidiMessage& message)
{
    // While learning waits, no message plays; one that cannot be learned is swallowed and the wait
    // goes on.
    if (learningId.isNotEmpty())
    {
        const auto* parameter = driver.find (learningId);
        if (parameter != nullptr && mapper.learn (message, learningId, ParameterDriver::isSwitch (*parameter)))
        {
            learningId.clear();
            save();
            // Called last, so the listener finds learning over and the binding stored.
            if (onBindingsChanged)
                onBindingsChanged();
        }
        return;
    }
    if (const auto action = mapper.handle (message))
        driver.apply (*action, juce::Time::getMillisecondCounterHiRes(), minimumHoldMs());
}

void MidiControl::learn (const juce::String& parameterId) { learningId = parameterId; }

void MidiControl::cancelLearning() { learningId.clear(); }

// Unlike a finished learn, an edit made through this or the next two methods does not call
// onBindingsChanged.
void MidiControl::forget (const juce::String& parameterId)
{
    mapper.forget (parameterId);
    save();
}

void MidiControl::forgetBinding (std::size_t index)
{
    mapper.remove (index);
    save();
}

void MidiControl::setTrigger (std::size_t index, Trigger trigger)
{
    mapper.setTrigger (index, trigger);
    save();
}

void MidiControl::save()
{
    const auto xml = toXml (mapper.bindings());
    settings.setValue (bindingsKey, xml.get());
}
} // namespace tarv::midi
