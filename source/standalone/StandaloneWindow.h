#pragma once

#include "CaptureKey.h"
#include "DeviceLineView.h"
#include "MidiControl.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace tarv
{
/** The framework's standalone window with what the app adds on stage: a
    device line at its foot, MIDI control and MIDI learn, Space for capture,
    the choice to connect the inputs, and a device that comes back by
    itself when it stops. */
class StandaloneWindow final : public juce::StandaloneFilterWindow, private juce::Timer
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet& settings);
    ~StandaloneWindow() override;

    /** The settings key of the choice to connect the inputs on JACK. */
    static constexpr const char* connectInputsKey = "connectInputsAutomatically";

    /** Applies the input choice to the open JACK device: its inputs follow
        the system's capture ports, or nothing. */
    void applyInputChoice();

    /** Makes the setup's inputs follow the choice; false if they did. */
    bool withInputChoice (juce::AudioDeviceManager::AudioDeviceSetup& setup) const;

    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void showMenu();
    void handleExtraMenuResult (int result);
    void refreshLine();
    void reconnect();
    device::State currentState() const;

    juce::PropertySet& settings;
    midi::MidiControl midi;
    midi::CaptureKey captureKey;
    device::LineView line;
    juce::AudioDeviceManager::AudioDeviceSetup lastGoodSetup;
    juce::String lastGoodType;
    int ticks = 0;
    bool retrying = false; // the device last opened is being tried again
};
} // namespace tarv
