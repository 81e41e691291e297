#pragma once

#include "MidiBindings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>

namespace tarv::midi
{
/** Plays the processor's parameters as a host does: each change is a
    begin, set and end gesture on the parameter object, on the message
    thread. The audio callback reads each parameter once per block, so a
    momentary release that comes sooner than `minimumHoldMs` after its press
    waits until then: a quick tap still captures and releases. */
class ParameterDriver
{
public:
    /** The processor the source gives at each call, or none: the
        standalone holder makes a new one when the player resets it. */
    using ProcessorSource = std::function<juce::AudioProcessor*()>;
    explicit ParameterDriver (ProcessorSource source);
    explicit ParameterDriver (juce::AudioProcessor& processor);

    /** Plays an action now, or (a release too soon after its press) keeps
        it for `release`. `nowMs` is the message thread's clock. */
    void apply (const Action& action, double nowMs, double minimumHoldMs);

    /** Plays the releases that are due; true while any still waits. */
    bool releaseDue (double nowMs);

    /** A parameter by ID, or nullptr. */
    juce::RangedAudioParameter* find (const juce::String& parameterId) const;

    /** True for a parameter with on and off only, or a few steps: a switch. */
    static bool isSwitch (const juce::RangedAudioParameter& parameter);

    /** Every parameter's ID, in the processor's order. */
    juce::StringArray parameterIds() const;

private:
    static void setWithGesture (juce::RangedAudioParameter& parameter, float normalised);

    juce::Array<juce::AudioProcessorParameter*> parameters() const;

    ProcessorSource processor;
    std::map<juce::String, double> pressedAt;      // momentary switches held, and since when
    std::map<juce::String, double> releaseWaiting; // releases due at the given time
};
} // namespace tarv::midi
