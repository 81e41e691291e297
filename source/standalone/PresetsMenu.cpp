/*
 * Offers the factory presets in a title bar button's menu and loads the one chosen. The menu and
 * the loader share one numbering, the table index plus one, which keeps 0 free for a dismissed
 * menu. The choice arrives after showPresets has returned, so the callback checks that the button
 * still exists before it asks for the processor.
 */
#include "PresetsMenu.h"

#include "../processor/PresetState.h"
#include "../processor/TarvProcessor.h"

#include <utility>

namespace tarv
{

juce::PopupMenu factoryPresetsMenu()
{
    const auto& presets = factoryPresets();
    juce::PopupMenu menu;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // A heading is added where the category differs from the preset before, so presets of one
        // category must stand together in the table to share a heading.
        if (i == 0 || juce::String (presets[i].category) != presets[i - 1].category)
            menu.addSectionHeader (presets[i].category);
        menu.addItem (static_cast<int> (i) + 1, presets[i].name);
    }
    return menu;
}

bool loadChosenPreset (TarvProcessor& processor, int menuResult)
{
    const auto& presets = factoryPresets();
    // This check comes before the subtraction below: 1 loads the first preset, and 0 would wrap to
    // a huge index.
    if (menuResult < 1 || menuResult > static_cast<int> (presets.size()))
        return false;
    loadFactoryPreset (processor, presets[static_cast<size_t> (menuResult - 1)]);
    return true;
}

PresetsMenuButton::PresetsMenuButton (juce::DocumentWindow& window, ProcessorLookup currentProcessor)
    : juce::TextButton ("Presets"),
      target (std::move (currentProcessor))
{
    setTriggeredOnMouseDown (true);
    onClick = [this] { showPresets(); };
    // Right of JUCE's "Options" button, which sits at x 8 and is 60 wide.
    window.Component::addAndMakeVisible (this);
    setBounds (72, 6, 60, window.getTitleBarHeight() - 8);
}

void PresetsMenuButton::showPresets()
{
    factoryPresetsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                        [safe = juce::Component::SafePointer<PresetsMenuButton> (this)] (int result)
                                        {
                                            if (safe == nullptr)
                                                return;
                                            if (auto* processor = safe->target())
                                                loadChosenPreset (*processor, result);
                                        });
}

} // namespace tarv
