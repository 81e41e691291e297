#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvProcessor;

namespace tarv
{

/** The factory presets as a menu, one section per category in the table's
    order; an item's ID is its preset's place in the table plus one. */
juce::PopupMenu factoryPresetsMenu();

/** Loads the preset that a choice from factoryPresetsMenu() names; a
    dismissed menu (0) or an unknown ID loads nothing. Returns whether a
    preset was loaded. */
bool loadChosenPreset (TarvProcessor& processor, int menuResult);

/** The "Presets" button in the standalone window's title bar, beside JUCE's
    "Options": its menu loads a factory preset into the processor as a host
    loads a state, so a playing loop stops and the window keeps its size. */
class PresetsMenuButton final : public juce::TextButton
{
public:
    /** The processor a preset goes to, asked at each choice: the window's
        "Reset to default state" replaces its processor with a new one. */
    using ProcessorLookup = std::function<TarvProcessor*()>;

    /** Places itself in the window's title bar; the window outlives it. */
    PresetsMenuButton (juce::DocumentWindow& window, ProcessorLookup currentProcessor);

private:
    void showPresets();

    ProcessorLookup target;
};

} // namespace tarv
