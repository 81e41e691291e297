#pragma once

#include <juce_core/juce_core.h>

/** The line at the foot of the app's window that says what the audio device
    is doing. */
namespace tarv::device
{
struct State
{
    juce::String typeName;       ///< "JACK", "ALSA", or empty with no device type
    juce::String deviceName;     ///< the device last opened
    bool playing = false;        ///< the device runs
    bool inputsConnected = true; ///< on JACK: some input port has a connection
    juce::String learning;       ///< the control MIDI learn waits for, if any
};

/** The line's text: MIDI learn's prompt while it waits; else a device that
    stopped ("... is gone; trying again every 2 s"); else on JACK with no
    input connected where to connect them; else the device in use. */
juce::String lineFor (const State& state);

/** True for a line that asks the player to act (drawn in a warning colour). */
bool isWarning (const State& state);
} // namespace tarv::device
