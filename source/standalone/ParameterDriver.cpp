/*
 * Turns actions from the MIDI bindings into parameter changes, looking the parameter up by ID for
 * each one so that no pointer outlives a replaced processor. A press notes its time in pressedAt;
 * the matching release either plays at once or is parked in releaseWaiting. Parked releases play
 * only when the owner calls releaseDue again, so it has to keep calling while that returns true.
 * Both maps are unlocked and belong to one thread.
 */
#include "ParameterDriver.h"

namespace tarv::midi
{
ParameterDriver::ParameterDriver (ProcessorSource source) : processor (std::move (source)) {}

ParameterDriver::ParameterDriver (juce::AudioProcessor& processorToPlay)
    : ParameterDriver ([&processorToPlay]() -> juce::AudioProcessor* { return &processorToPlay; })
{
}

juce::Array<juce::AudioProcessorParameter*> ParameterDriver::parameters() const
{
    if (auto* current = processor())
        return current->getParameters();
    return {};
}

juce::RangedAudioParameter* ParameterDriver::find (const juce::String& parameterId) const
{
    for (auto* parameter : parameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == parameterId)
                return ranged;
    return nullptr;
}

bool ParameterDriver::isSwitch (const juce::RangedAudioParameter& parameter)
{
    return parameter.isBoolean() || parameter.isDiscrete();
}

juce::StringArray ParameterDriver::parameterIds() const
{
    juce::StringArray ids;
    for (auto* parameter : parameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->getParameterID());
    return ids;
}

void ParameterDriver::setWithGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void ParameterDriver::apply (const Action& action, double nowMs, double minimumHoldMs)
{
    auto* parameter = find (action.parameterId);
    if (parameter == nullptr)
        return;

    switch (action.kind)
    {
        case Action::Kind::set: setWithGesture (*parameter, juce::jlimit (0.0f, 1.0f, action.value)); return;
        // The toggle starts from the parameter's present value, so it also follows changes made
        // elsewhere; exactly 0.5 counts as on and goes to 0.
        case Action::Kind::toggle: setWithGesture (*parameter, parameter->getValue() >= 0.5f ? 0.0f : 1.0f); return;
        case Action::Kind::press:
            // A new press drops the release still parked from the last one, which would otherwise
            // switch the parameter off while it is held.
            releaseWaiting.erase (action.parameterId);
            pressedAt[action.parameterId] = nowMs;
            setWithGesture (*parameter, 1.0f);
            return;
        case Action::Kind::release:
        {
            const auto pressed = pressedAt.find (action.parameterId);
            // Pressed at 1000 with a hold of 50, a release at 1020 is parked until 1050, while one
            // at 1070 plays at once. Without a noted press it is due now.
            const auto due = pressed == pressedAt.end() ? nowMs : pressed->second + minimumHoldMs;
            pressedAt.erase (action.parameterId);
            if (due > nowMs)
                releaseWaiting[action.parameterId] = due;
            else
                setWithGesture (*parameter, 0.0f);
            return;
        }
    }
}

bool ParameterDriver::releaseDue (double nowMs)
{
    for (auto waiting = releaseWaiting.begin(); waiting != releaseWaiting.end();)
    {
        if (waiting->second > nowMs)
        {
            ++waiting;
            continue;
        }
        if (auto* parameter = find (waiting->first))
            setWithGesture (*parameter, 0.0f);
        // The entry goes even if its parameter no longer exists, and erase gives the next valid
        // iterator.
        waiting = releaseWaiting.erase (waiting);
    }
    return ! releaseWaiting.empty();
}
} // namespace tarv::midi
