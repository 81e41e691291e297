/*
 * Turns a snapshot of the audio device's state into one line of text and a flag for a warning. The
 * flag repeats the conditions behind the text, so a new case in one needs its match in the other.
 */
#include "DeviceLine.h"

namespace tarv::device
{
juce::String lineFor (const State& state)
{
    if (state.learning.isNotEmpty())
        return "MIDI learn: move a controller or press a note for " + state.learning + " (Esc cancels)";
    if (state.typeName.isEmpty() || state.deviceName.isEmpty())
        return "no audio device: Options > Audio/MIDI Settings";
    const auto device = state.typeName == "JACK" ? juce::String ("the JACK server")
                                                 : state.typeName + " device \"" + state.deviceName + "\"";
    // Tested before the JACK inputs, so a stopped server reads as gone, not as unconnected.
    if (! state.playing)
        return "audio stopped: " + device + " is gone; trying again every 2 s";
    if (state.typeName == "JACK" && ! state.inputsConnected)
        return "inputs not connected: Options > Audio/MIDI Settings";
    return "playing through " + device;
}

bool isWarning (const State& state)
{
    // While MIDI learn waits its prompt hides any device trouble, so the line is no warning.
    return state.learning.isEmpty()
           && (state.typeName.isEmpty() || state.deviceName.isEmpty() || ! state.playing
               || (state.typeName == "JACK" && ! state.inputsConnected));
}
} // namespace tarv::device
