/*
 * Extends JUCE's standalone window with a status line, MIDI control, a fuller options menu and
 * recovery of a stopped audio device. A 250 ms timer drives it: while audio plays it records the
 * working setup, and once audio stops it tries that setup again through reconnect. An empty
 * lastGoodType means there is nothing to bring back. Menu results come back asynchronously as item
 * IDs, which go either to the framework's handler or to handleExtraMenuResult.
 */
#include "StandaloneWindow.h"

#include "SettingsFile.h"

namespace tarv
{
namespace
{
constexpr int retryTicks = 8; // the timer ticks every 250 ms: every 2 s

// Item IDs carry their meaning: each of the last three values is a base to which an index is
// added, so 2003 removes binding 3. The bases lie 1000 apart, and a list must stay shorter than
// that to keep out of the next range. IDs below connectInputsItem are the framework's own.
enum MenuItem
{
    connectInputsItem = 100,
    cancelLearnItem,
    spaceNoteItem, // a note, never chosen
    learnItems = 1000,
    removeItems = 2000,
    momentaryItems = 3000
};

midi::JackMidiInput::Names jackNames()
{
    // The framework's audio client is named after the plug-in.
    return { juce::String (JucePlugin_Name) + " MIDI", JucePlugin_Name };
}
} // namespace

// The processor is fetched through a lambda at each use, since a reset replaces it. The capture
// key refers to the driver inside midi, so midi must be constructed first.
StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background,
                                    juce::PropertySet& settingsToUse)
    : juce::StandaloneFilterWindow (title, background, &settingsToUse, false),
      settings (settingsToUse),
      midi ([this] { return getAudioProcessor(); }, getDeviceManager(), settingsToUse, jackNames()),
      captureKey (midi.parameters())
{
    // The call names Component because JUCE's window classes expect children to go into the
    // content component; the line sits in the border outside it.
    juce::Component::addAndMakeVisible (line);
    addKeyListener (&captureKey);
    midi.onBindingsChanged = [this] { refreshLine(); };

    // The window was sized for its content before the line was there.
    if (auto* content = getContentComponent())
        setContentComponentSize (content->getWidth(), content->getHeight());

    midi.jack().open();
    refreshLine();
    startTimer (250);
}

StandaloneWindow::~StandaloneWindow()
{
    // The timer and the key listener are detached first, while the members they use still exist.
    stopTimer();
    removeKeyListener (&captureKey);
}

juce::BorderSize<int> StandaloneWindow::getContentComponentBorder()
{
    // The extra bottom border keeps the content clear of the status line, which resized() puts
    // into that strip.
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    border.setBottom (border.getBottom() + device::LineView::height);
    return border;
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    // The base class's border is used on purpose: this class's own already leaves out the strip,
    // and the line would land one height too far up.
    const auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    line.setBounds (
        border.subtractedFrom (getLocalBounds()).removeFromBottom (device::LineView::height).reduced (6, 0));
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && midi.learning().isNotEmpty())
    {
        midi.cancelLearning();
        refreshLine();
        return true;
    }
    return juce::StandaloneFilterWindow::keyPressed (key);
}

// Adjusts the setup to the player's input setting and returns whether anything changed, so that a
// caller can avoid reopening the device for nothing.
bool StandaloneWindow::withInputChoice (juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    const bool connect = settings.getBoolValue (connectInputsKey, false);
    // With the setting on and some channel active both sides are true, and with it off and none
    // active both are false: either way the setup already agrees.
    if (connect == ! setup.inputChannels.isZero())
        return false;
    // With the defaults left on, the device manager would put its own channels in place of the
    // empty set.
    setup.useDefaultInputChannels = connect;
    setup.inputChannels.clear();
    if (connect)
        setup.inputChannels.setRange (0, getAudioProcessor()->getTotalNumInputChannels(), true);
    return true;
}

void StandaloneWindow::applyInputChoice()
{
    auto& devices = getDeviceManager();
    if (devices.getCurrentAudioDeviceType() != "JACK" || devices.getCurrentAudioDevice() == nullptr)
        return;
    auto setup = devices.getAudioDeviceSetup();
    // Passing true marks the setup as the player's choice, which the device manager keeps in its
    // saved state; reconnect() passes false.
    if (withInputChoice (setup))
        devices.setAudioDeviceSetup (setup, true);
}

device::State StandaloneWindow::currentState() const
{
    auto& devices = getDeviceManager();
    device::State state;
    state.typeName = devices.getCurrentAudioDeviceType();
    if (auto* device = devices.getCurrentAudioDevice())
    {
        state.deviceName = device->getName();
        state.playing = device->isOpen() && device->isPlaying();
        state.inputsConnected = ! device->getActiveInputChannels().isZero();
    }
    else if (lastGoodType.isNotEmpty())
    {
        // While a stopped device is being retried, the line goes on naming it, with playing left
        // false.
        state.typeName = lastGoodType;
        state.deviceName = lastGoodSetup.outputDeviceName;
    }
    if (midi.learning().isNotEmpty())
        if (auto* parameter = const_cast<midi::MidiControl&> (midi).parameters().find (midi.learning()))
            state.learning = parameter->getName (64);
    return state;
}

void StandaloneWindow::refreshLine()
{
    const auto state = currentState();
    const auto text = device::lineFor (state);
    // Also on standard error, for a player who starts the app from a terminal.
    if (text != line.getText())
        settings::warn (text);
    line.show (state);
}

void StandaloneWindow::timerCallback()
{
    const auto state = currentState();
    if (state.playing)
    {
        // Recorded only while audio plays, so a setup that failed to open is never what
        // reconnect() tries.
        lastGoodSetup = getDeviceManager().getAudioDeviceSetup();
        lastGoodType = state.typeName;
        retrying = false;
        // The MIDI port is there while the app plays on JACK.
        if (midi.jack().isRunning() != (state.typeName == "JACK"))
            state.typeName == "JACK" ? (void) midi.jack().open() : midi.jack().close();
        // Both branches share this counter and it is not reset when audio stops, so the first
        // retry comes up to 2 s after the stop, not exactly 2 s.
        if (++ticks % retryTicks == 0)
            midi.jack().rememberConnections();
    }
    else if (lastGoodType.isNotEmpty())
    {
        // Only the device that stopped is tried again, not one the player
        // chose since that does not open. (A failed try of the app's own
        // leaves the framework with no device names.)
        auto& devices = getDeviceManager();
        // A type or device name that differs from the last good one means the player chose anew;
        // clearing lastGoodType then ends the retries until something plays again.
        const auto setup = devices.getAudioDeviceSetup();
        if (! retrying
            && (devices.getCurrentAudioDeviceType() != lastGoodType
                || setup.outputDeviceName != lastGoodSetup.outputDeviceName
                || setup.inputDeviceName != lastGoodSetup.inputDeviceName))
            lastGoodType.clear();
        else if (++ticks % retryTicks == 0)
            reconnect();
    }
    refreshLine();
}

// The framework's JACK device ends when its server does and never opens
// again by itself; the app opens the same setup anew when a server is back.
void StandaloneWindow::reconnect()
{
    auto& devices = getDeviceManager();
    // Set before the device is closed, so that the next ticks skip the comparison in
    // timerCallback() and go on retrying; it is cleared once audio plays.
    retrying = true;
    midi.jack().close();
    devices.closeAudioDevice();
    if (devices.getCurrentAudioDeviceType() != lastGoodType)
        devices.setCurrentAudioDeviceType (lastGoodType, false);
    // The device list is scanned again because the one from before the stop may no longer hold.
    if (auto* type = devices.getCurrentDeviceTypeObject())
        type->scanForDevices();
    // The inputs as the player chose, and the connections they made after.
    auto setup = lastGoodSetup;
    if (lastGoodType == "JACK")
        withInputChoice (setup);
    devices.setAudioDeviceSetup (setup, false);
    auto* device = devices.getCurrentAudioDevice();
    // A failed try just returns, and a later tick starts the next one.
    if (device == nullptr || ! device->isPlaying())
        return;
    // The connections can be restored only once the port is open again.
    if (lastGoodType == "JACK" && midi.jack().open())
        midi.jack().restoreConnections();
}

void StandaloneWindow::buttonClicked (juce::Button*) { showMenu(); }

void StandaloneWindow::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addItem (connectInputsItem, "Connect inputs to the system's capture ports", true,
                  settings.getBoolValue (connectInputsKey, false));
    menu.addSeparator();

    juce::PopupMenu learn, remove, momentary;
    const auto& bindings = midi.bindings();
    const auto ids = midi.parameters().parameterIds();
    // The index in this list becomes part of the item ID, and the handler fetches the list again
    // to turn it back into a parameter ID, so the order must be stable.
    for (int i = 0; i < ids.size(); ++i)
    {
        auto* parameter = midi.parameters().find (ids[i]);
        juce::StringArray sources;
        for (const auto& binding : bindings)
            if (binding.parameterId == ids[i])
                sources.add (midi::describeSource (binding));
        learn.addItem (learnItems + i,
                       parameter->getName (64) + (sources.isEmpty() ? "" : "  (" + sources.joinIntoString (", ") + ")"),
                       true, midi.learning() == ids[i]);
    }
    for (std::size_t i = 0; i < bindings.size(); ++i)
    {
        const auto& binding = bindings[i];
        const auto what =
            midi::describeSource (binding) + ": " + midi.parameters().find (binding.parameterId)->getName (64);
        remove.addItem (removeItems + static_cast<int> (i), what);
        // A continuous binding has no latch to choose and gets no item, but the numbering still
        // follows the full list: if binding 0 is continuous and 1 a latch, the only item is 3001.
        if (binding.trigger != midi::Trigger::continuous)
            momentary.addItem (momentaryItems + static_cast<int> (i), what, true,
                               binding.trigger == midi::Trigger::momentary);
    }
    menu.addSubMenu ("MIDI Learn...", learn);
    if (midi.learning().isNotEmpty())
        menu.addItem (cancelLearnItem, "Cancel MIDI learn");
    menu.addSubMenu ("Remove MIDI binding", remove, ! bindings.empty());
    menu.addSubMenu ("Momentary (held, not latched)", momentary, momentary.getNumItems() > 0);
    menu.addItem (spaceNoteItem, "Space: capture and release (while this window has focus)", false);
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    // The window can close while the menu is open, so the callback holds a pointer that turns null
    // with it.
    juce::Component::SafePointer<StandaloneWindow> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [self] (int result)
                        {
                            if (self == nullptr || result == 0)
                                return;
                            if (result < connectInputsItem)
                                self->handleMenuResult (result);
                            else
                                self->handleExtraMenuResult (result);
                        });
}

// The ranges are tested from the highest base down, since 3001 is also at least 2000 and 1000. An
// index past the end of its list does nothing.
void StandaloneWindow::handleExtraMenuResult (int result)
{
    const auto ids = midi.parameters().parameterIds();
    if (result == connectInputsItem)
    {
        settings.setValue (connectInputsKey, ! settings.getBoolValue (connectInputsKey, false));
        // Without a running JACK device this changes nothing now; the stored setting is applied
        // when reconnect() next opens one.
        applyInputChoice();
    }
    else if (result == cancelLearnItem)
        midi.cancelLearning();
    else if (result >= momentaryItems)
    {
        const auto index = static_cast<std::size_t> (result - momentaryItems);
        if (index < midi.bindings().size())
            midi.setTrigger (index, midi.bindings()[index].trigger == midi::Trigger::momentary
                                        ? midi::Trigger::latch
                                        : midi::Trigger::momentary);
    }
    else if (result >= removeItems)
    {
        const auto index = static_cast<std::size_t> (result - removeItems);
        if (index < midi.bindings().size())
            midi.forgetBinding (index);
    }
    else if (result >= learnItems && result - learnItems < ids.size())
        midi.learn (ids[result - learnItems]);
    // Shows a started or cancelled learn at once instead of at the next tick.
    refreshLine();
}
} // namespace tarv
