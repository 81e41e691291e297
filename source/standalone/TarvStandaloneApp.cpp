// The standalone app: the plug-in's processor and editor in JUCE's
// standalone window, with the choices a player on stage expects. JUCE's own
// app would mute the input until the user unmutes it and open the first ALSA
// device; this one passes the input through by default, opens JACK when a
// JACK server runs (its outputs to the system's playback ports, its inputs
// to nothing unless the player asks), takes MIDI and Space for capture
// (StandaloneWindow.h), and quits cleanly on SIGTERM, as a session manager
// or an init script stops it. It reads its settings only once it has looked at
// them itself (SettingsFile.h), and never saves over a file it could not read.
#include "SettingsFile.h"
#include "StandaloneWindow.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "../processor/TarvProcessor.h"
#include "PresetsMenu.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void requestTermination (int) { terminationRequested = 1; }

/** The session's settings from the file at the options' path. A file the
    app could not read is left as it is and nothing is saved over it: the
    settings then live in memory for this session. A file that it read but
    refuses is moved aside whole, and the app starts on defaults and saves
    a new one. A damaged saved state is dropped, the rest kept, after a copy
    of the file is kept aside. */
std::unique_ptr<juce::PropertySet> openSettings (const juce::PropertiesFile::Options& options)
{
    using namespace tarv::settings;
    const auto file = options.getDefaultFile();
    const auto inMemory = [] { return std::make_unique<juce::PropertySet>(); };
    const auto fromFile = [&] (bool save)
    {
        auto withSaving = options;
        withSaving.doNotSave = ! save;
        return std::make_unique<tarv::settings::CappedPropertiesFile> (file, withSaving);
    };
    const auto where = "\"" + file.getFullPathName() + "\"";

    const auto found = inspectFile (file);
    switch (found.verdict)
    {
        case Verdict::absent: return fromFile (true);

        case Verdict::sound:
        {
            if (! found.savedStateDamaged)
                return fromFile (true);
            const auto aside = asideName (file);
            const bool kept = file.copyFileTo (aside);
            auto settings = fromFile (kept);
            settings->removeValue (savedStateKey);
            warn ("the plug-in state saved in " + where + " is damaged; the plug-in starts on its defaults, the other "
                  + "settings are kept"
                  + (kept ? ", and a copy of the file is kept in \"" + aside.getFullPathName() + "\""
                          : "; no copy of the file could be kept, so nothing is saved over it this session"));
            return settings;
        }

        case Verdict::damaged:
        {
            const auto aside = asideName (file);
            if (file.moveFileTo (aside))
            {
                warn ("the settings in " + where + " cannot be used (" + found.problem + "); they are moved to \""
                      + aside.getFullPathName() + "\" and the app starts on defaults");
                return fromFile (true);
            }
            warn ("the settings in " + where + " cannot be used (" + found.problem
                  + ") nor moved aside; the app starts on defaults and saves nothing over them this session");
            return inMemory();
        }

        case Verdict::unreadable: break;
    }
    warn ("the settings in " + where + " cannot be read (" + found.problem
          + "); the app starts on defaults and saves nothing over them this session");
    return inMemory();
}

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
        // ~/.config/Ardyx TARV.settings, where JUCE's own app keeps them.
        settingsOptions.applicationName = getApplicationName();
        settingsOptions.filenameSuffix = ".settings";
        settingsOptions.folderName = "~/.config";
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Before any port opens: whoever sees the ports may stop the app at
        // once, and the flag waits for the timer below.
        std::signal (SIGTERM, requestTermination);
        settings = openSettings (settingsOptions);
        auto* const userSettings = settings.get();

        // An effect for live input is there to be played through: the input
        // is heard unless the player mutes it (Options > Audio/MIDI Settings
        // > Mute audio input).
        if (! userSettings->containsKey ("shouldMuteInput"))
            userSettings->setValue ("shouldMuteInput", false);
        // JUCE also saves a setup in which nothing opened; that is no choice.
        const auto savedSetup = userSettings->getXmlValue ("audioSetup");
        const bool deviceWasChosen =
            savedSetup != nullptr && savedSetup->getStringAttribute ("audioOutputDeviceName").isNotEmpty();

        window = std::make_unique<tarv::StandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            *userSettings);

        presetsButton = std::make_unique<tarv::PresetsMenuButton> (
            *window, [this] { return dynamic_cast<TarvProcessor*> (window->getAudioProcessor()); });

        auto& devices = window->getDeviceManager();
        if (! deviceWasChosen)
        {
            openJackOrAlsa (devices);
            // Every MIDI input plays it until the player chooses in the settings.
            for (const auto& input : juce::MidiInput::getAvailableDevices())
                devices.setMidiInputDeviceEnabled (input.identifier, true);
        }
        window->applyInputChoice();
        window->setVisible (true);

        // With no device to play through, the player's next step is the
        // settings dialog.
        if (devices.getCurrentAudioDevice() == nullptr)
            window->pluginHolder->showAudioSettingsDialog();

        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();
        presetsButton = nullptr;
        window = nullptr; // it saves its position into the settings as it goes
        if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings.get()))
            file->saveIfNeeded();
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

    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<juce::PropertySet> settings;
    std::unique_ptr<tarv::StandaloneWindow> window;
    std::unique_ptr<tarv::PresetsMenuButton> presetsButton; // a child of the window's title bar
};

JUCE_CREATE_APPLICATION_DEFINE (TarvStandaloneApp)
