#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/** What the standalone app does with MIDI: a list of bindings, each from a
    controller or a note to one of the plug-in's parameters, and a mapper
    that turns incoming messages into what is to be done to the parameters.
    Nothing here touches a parameter; ParameterDriver does, on the message
    thread. */
namespace tarv::midi
{
enum class Source
{
    controller,
    note
};

/** How a binding plays a parameter. A switch (a bool or choice parameter)
    is momentary (on while held) or latch (each press toggles); any other
    parameter follows the controller's value. */
enum class Trigger
{
    momentary,
    latch,
    continuous
};

struct Binding
{
    Source source = Source::controller;
    int channel = 0; ///< 1 to 16, or 0 for any channel
    int number = 0;  ///< controller or note number, 0 to 127
    juce::String parameterId;
    Trigger trigger = Trigger::continuous;

    bool operator== (const Binding& other) const
    {
        return source == other.source && channel == other.channel && number == other.number
               && parameterId == other.parameterId && trigger == other.trigger;
    }
};

/** The map a first start plays with: CC 64 (sustain pedal) and note 36
    latch "capture", CC 1 (mod wheel) plays "tighten", CC 7 plays "mix". */
std::vector<Binding> defaultBindings();

/** The bindings as the settings file keeps them. */
std::unique_ptr<juce::XmlElement> toXml (const std::vector<Binding>& bindings);

/** The bindings kept in the settings, without those that name a parameter
    not in `parameterIds`, a channel outside 0 to 16, a number outside 0 to
    127, or an unknown source or trigger; `dropped` counts them. Several
    bindings of one source keep only the first. */
std::vector<Binding> fromXml (const juce::XmlElement& xml, const juce::StringArray& parameterIds, int& dropped);

/** "CC 64", "note 36 ch 2": a binding's source as the menu shows it. */
juce::String describeSource (const Binding& binding);

/** What a message does to a bound parameter. */
struct Action
{
    enum class Kind
    {
        press,   ///< a momentary switch goes on
        release, ///< a momentary switch goes off
        toggle,  ///< a latch switch flips
        set      ///< the parameter takes `value`
    };
    Kind kind = Kind::set;
    juce::String parameterId;
    float value = 0.0f; ///< normalised, for `set`
};

/** Turns MIDI messages into actions, keeping which controllers and notes
    are held so that only a press and a release of a switch count: a
    controller at 64 or above is down, below 64 up; a note-on with a
    velocity is down, its note-off (or a note-on of velocity 0) up. */
class Mapper
{
public:
    explicit Mapper (std::vector<Binding> bindings = {});

    const std::vector<Binding>& bindings() const { return list; }

    /** The action of a message, if any binding takes it. */
    std::optional<Action> handle (const juce::MidiMessage& message);

    /** Adds a binding of the message's source (replacing one of that
        source), with a trigger that suits the parameter: latch for a
        switch, continuous otherwise. Returns false for a message that is
        no controller or note-on. */
    bool learn (const juce::MidiMessage& message, const juce::String& parameterId, bool parameterIsSwitch);

    /** Removes every binding of the parameter. */
    void forget (const juce::String& parameterId);

    /** Removes one binding. */
    void remove (std::size_t index);

    /** Sets a switch binding's trigger (momentary or latch). */
    void setTrigger (std::size_t index, Trigger trigger);

private:
    std::vector<Binding> list;
    std::array<bool, 2 * 16 * 128> held {}; // source x channel x number
};
} // namespace tarv::midi
