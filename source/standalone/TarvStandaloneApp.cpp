// The standalone app: the plug-in's processor and editor in JUCE's
// standalone window, with the choices a player on stage expects. JUCE's own
// app would mute the input until the user unmutes it and open the first ALSA
// device; this one passes the input through by default, opens JACK when a
// JACK server runs, and quits cleanly on SIGTERM, as a session manager or
// an init script stops it.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "../processor/TarvProcessor.h"
#include "PresetsMenu.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void requestTermination (int) { terminationRequested = 1; }

/** JACK if a server runs, else ALSA. */
void openJackOrAlsa (juce::AudioDeviceManager& devices)
{
    devices.setCurrentAudioDeviceType ("JACK", true);
    if (devices.getCurrentAudioDevice() == nullptr)
        devices.setCurrentAudioDeviceType ("ALSA", true);
}
} // namespace

class TarvStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    TarvStandaloneApp()
    {
        // ~/.config/Ardyx TARV.settings, where JUCE's own app keeps them. A
        // file that does not parse counts as empty, so the defaults apply.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        auto* userSettings = settings.getUserSettings();

        // An effect for live input is there to be played through: the input
        // is heard unless the player mutes it (Options > Mute audio input).
        if (! userSettings->containsKey ("shouldMuteInput"))
            userSettings->setValue ("shouldMuteInput", false);
        // JUCE also saves a setup in which nothing opened; that is no choice.
        const auto savedSetup = userSettings->getXmlValue ("audioSetup");
        const bool deviceWasChosen =
            savedSetup != nullptr && savedSetup->getStringAttribute ("audioOutputDeviceName").isNotEmpty();

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            userSettings, false);

        if (auto* processor = dynamic_cast<TarvProcessor*> (window->getAudioProcessor()))
            presetsButton = std::make_unique<tarv::PresetsMenuButton> (*window, *processor);

        auto& devices = window->getDeviceManager();
        if (! deviceWasChosen)
            openJackOrAlsa (devices);
        window->setVisible (true);

        // With no device to play through, the player's next step is the
        // settings dialog.
        if (devices.getCurrentAudioDevice() == nullptr)
            window->pluginHolder->showAudioSettingsDialog();

        std::signal (SIGTERM, requestTermination);
        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();
        presetsButton = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // Dialogs close first; then ask again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    // A signal handler may only set a flag; the message thread acts on it.
    void timerCallback() override
    {
        if (terminationRequested != 0)
        {
            stopTimer();
            systemRequestedQuit();
        }
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<tarv::PresetsMenuButton> presetsButton; // a child of the window's title bar
};

JUCE_CREATE_APPLICATION_DEFINE (TarvStandaloneApp)
