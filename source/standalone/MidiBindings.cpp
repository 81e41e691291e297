/*
 * Keeps a list of bindings from MIDI sources to parameters, converts it to and from XML, and turns
 * messages into actions. Reading is strict: an element with any unusable part is dropped and
 * counted, not repaired. For a message, the mapper first updates its table of held sources, then
 * lets the first binding that takes the message decide alone, so the order of the list matters.
 * Learning therefore clears away whatever would answer before the new binding.
 */
#include "MidiBindings.h"

namespace tarv::midi
{
namespace
{
const char* sourceName (Source source) { return source == Source::note ? "note" : "cc"; }

const char* triggerName (Trigger trigger)
{
    switch (trigger)
    {
        case Trigger::momentary: return "momentary";
        case Trigger::latch: return "latch";
        case Trigger::continuous: break;
    }
    return "continuous";
}

std::optional<Source> sourceNamed (const juce::String& name)
{
    if (name == "cc")
        return Source::controller;
    if (name == "note")
        return Source::note;
    return std::nullopt;
}

std::optional<Trigger> triggerNamed (const juce::String& name)
{
    // Compares with triggerName's own texts, so reading and writing cannot drift apart. A new
    // trigger has to join this list too, or its saved bindings would be dropped.
    for (auto trigger : { Trigger::momentary, Trigger::latch, Trigger::continuous })
        if (name == triggerName (trigger))
            return trigger;
    return std::nullopt;
}

/** A whole number within [low, high] written as such, and nothing else
    ("64", not "64.5", "0x40" or "64 "). */
std::optional<int> wholeNumber (const juce::XmlElement& xml, const char* attribute, int low, int high)
{
    const auto text = xml.getStringAttribute (attribute);
    // Three digits are enough for 127 and keep getIntValue far from overflow. "007" passes and
    // reads as 7; "-1" fails on its sign, and "128" only at the range check below.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = text.getIntValue();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

bool sameSource (const Binding& a, const Binding& b)
{
    // Compares channels literally: any channel (0) and channel 3 are different sources here, while
    // takes() lets 0 match every channel.
    return a.source == b.source && a.channel == b.channel && a.number == b.number;
}

bool takes (const Binding& binding, Source source, int channel, int number)
{
    return binding.source == source && binding.number == number && (binding.channel == 0 || binding.channel == channel);
}
} // namespace

std::vector<Binding> defaultBindings()
{
    return {
        { Source::controller, 0, 64, "capture", Trigger::latch },
        { Source::note, 0, 36, "capture", Trigger::latch },
        { Source::controller, 0, 1, "tighten", Trigger::continuous },
        { Source::controller, 0, 7, "mix", Trigger::continuous },
    };
}

std::unique_ptr<juce::XmlElement> toXml (const std::vector<Binding>& bindings)
{
    auto xml = std::make_unique<juce::XmlElement> ("MIDIBINDINGS");
    for (const auto& binding : bindings)
    {
        auto* element = xml->createNewChildElement ("BINDING");
        element->setAttribute ("source", sourceName (binding.source));
        element->setAttribute ("channel", binding.channel);
        element->setAttribute ("number", binding.number);
        element->setAttribute ("parameter", binding.parameterId);
        element->setAttribute ("trigger", triggerName (binding.trigger));
    }
    return xml;
}

std::vector<Binding> fromXml (const juce::XmlElement& xml, const juce::StringArray& parameterIds, int& dropped)
{
    std::vector<Binding> result;
    dropped = 0;
    for (const auto* element : xml.getChildIterator())
    {
        const auto source = sourceNamed (element->getStringAttribute ("source"));
        const auto channel = wholeNumber (*element, "channel", 0, 16);
        const auto number = wholeNumber (*element, "number", 0, 127);
        const auto parameterId = element->getStringAttribute ("parameter");
        const auto trigger = triggerNamed (element->getStringAttribute ("trigger"));
        // A missing attribute reads as empty text and fails its check, so a binding without a
        // channel is dropped instead of falling back to any channel.
        if (! element->hasTagName ("BINDING") || ! source || ! channel || ! number || ! trigger
            || ! parameterIds.contains (parameterId))
        {
            ++dropped;
            continue;
        }
        const Binding binding { *source, *channel, *number, parameterId, *trigger };
        // Only an identical source is a duplicate. CC 7 on any channel followed by CC 7 on channel
        // 2 are both kept, and the earlier one answers for channel 2.
        if (std::any_of (result.begin(), result.end(), [&] (const auto& kept) { return sameSource (kept, binding); }))
        {
            ++dropped;
            continue;
        }
        result.push_back (binding);
    }
    return result;
}

juce::String describeSource (const Binding& binding)
{
    auto text = juce::String (binding.source == Source::note ? "note " : "CC ") + juce::String (binding.number);
    if (binding.channel != 0)
        text << " ch " << binding.channel;
    return text;
}

Mapper::Mapper (std::vector<Binding> bindings) : list (std::move (bindings)) {}

std::optional<Action> Mapper::handle (const juce::MidiMessage& message)
{
    const bool isNote = message.isNoteOnOrOff();
    if (! isNote && ! message.isController())
        return std::nullopt;

    const auto source = isNote ? Source::note : Source::controller;
    const int channel = message.getChannel();
    const int number = isNote ? message.getNoteNumber() : message.getControllerNumber();
    // isNoteOn() is false for a note-on of velocity 0, so such a message counts as a release.
    const bool down = isNote ? message.isNoteOn() : message.getControllerValue() >= 64;
    // Controller value 127 gives 1.0 and 64 about 0.504. A note gives its velocity, then 0 when it
    // is let go.
    const float value = isNote ? (down ? message.getFloatVelocity() : 0.0f)
                               : static_cast<float> (message.getControllerValue()) / 127.0f;

    // Channels count from 1, hence the - 1. Note 36 on channel 2 lands at (16 + 2 - 1) * 128 + 36
    // = 2212; the highest slot, note 127 on channel 16, is 4095, the array's last.
    auto& wasDown = held[static_cast<std::size_t> (((isNote ? 1 : 0) * 16 + channel - 1) * 128 + number)];
    // Only a change counts: controller values 10, 70, 90, 20 give one press at 70 and one release
    // at 20. `wasDown` refers into the table, so both flags must be worked out before it is
    // overwritten.
    const bool pressed = down && ! wasDown, released = ! down && wasDown;
    wasDown = down;

    // The table is already up to date here, so a source that no binding takes is tracked as well.
    for (const auto& binding : list)
    {
        if (! takes (binding, source, channel, number))
            continue;
        switch (binding.trigger)
        {
            case Trigger::continuous: return Action { Action::Kind::set, binding.parameterId, value };
            case Trigger::latch:
                if (pressed)
                    return Action { Action::Kind::toggle, binding.parameterId };
                // Ends the search even when nothing happens: a repeated value or a release must
                // not fall through to a later binding.
                return std::nullopt;
            case Trigger::momentary:
                if (pressed)
                    return Action { Action::Kind::press, binding.parameterId };
                if (released)
                    return Action { Action::Kind::release, binding.parameterId };
                return std::nullopt;
        }
    }
    return std::nullopt;
}

bool Mapper::learn (const juce::MidiMessage& message, const juce::String& parameterId, bool parameterIsSwitch)
{
    // A note-off is refused, so letting go of a key struck before learning began binds nothing.
    const bool isNote = message.isNoteOn();
    if (! isNote && ! message.isController())
        return false;

    // The binding gets the message's own channel, never 0. Learning CC 64 on channel 1 removes an
    // any-channel CC 64 binding, after which CC 64 on channel 2 no longer plays through it.
    Binding binding { isNote ? Source::note : Source::controller, message.getChannel(),
                      isNote ? message.getNoteNumber() : message.getControllerNumber(), parameterId,
                      parameterIsSwitch ? Trigger::latch : Trigger::continuous };
    // Whatever would take this message first goes, so the new binding plays.
    list.erase (std::remove_if (list.begin(), list.end(),
                                [&] (const auto& kept) {
                                    return sameSource (kept, binding)
                                           || takes (kept, binding.source, binding.channel, binding.number);
                                }),
                list.end());
    list.push_back (binding);
    return true;
}

void Mapper::forget (const juce::String& parameterId)
{
    list.erase (
        std::remove_if (list.begin(), list.end(), [&] (const auto& kept) { return kept.parameterId == parameterId; }),
        list.end());
}

void Mapper::remove (std::size_t index)
{
    // Later bindings move down by one, so an index taken before a removal may then name another
    // binding. An index past the end is ignored.
    if (index < list.size())
        list.erase (list.begin() + static_cast<std::ptrdiff_t> (index));
}

void Mapper::setTrigger (std::size_t index, Trigger trigger)
{
    // Trades momentary and latch only; a change to or from continuous is ignored.
    if (index < list.size() && list[index].trigger != Trigger::continuous && trigger != Trigger::continuous)
        list[index].trigger = trigger;
}
} // namespace tarv::midi
