/*
 * Tests the standalone app's preset menu in three parts: the entries it lists, what a chosen item
 * number does to a processor, and where its button sits in the window. Item numbers tie the parts
 * together, being the preset's index in the table plus one.
 */
#include "processor/PresetState.h"
#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"
#include "standalone/PresetsMenu.h"

#include <gtest/gtest.h>

namespace
{
using tarv::test::ProcessorProbe;

std::vector<float> values (TarvProcessor& processor)
{
    std::vector<float> result;
    for (const char* id : tarv::parameterIds)
        result.push_back (processor.parameterState().getRawParameterValue (id)->load());
    return result;
}

// The standalone app's menu shows every preset under its category, in the
// table's order, and a choice loads that preset.
TEST (StandalonePresetsMenu, ListsEveryPresetUnderItsCategory)
{
    const auto menu = tarv::factoryPresetsMenu();
    juce::StringArray shown;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        const auto& entry = item.getItem();
        // Headers and items become lines of text, such as "# " with a category or "1 " with a
        // name, so one comparison covers order, grouping and numbers.
        shown.add ((entry.isSectionHeader ? "# " : juce::String (entry.itemID) + " ") + entry.text);
    }

    juce::StringArray expected;
    const auto& presets = tarv::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // The test for i == 0 must come first, as there is no preset before it. Wrapping one side
        // in juce::String compares the text rather than two pointers.
        if (i == 0 || juce::String (presets[i].category) != presets[i - 1].category)
            expected.add ("# " + juce::String (presets[i].category));
        // Numbers start at 1 because a JUCE popup menu returns 0 when it is dismissed.
        expected.add (juce::String (static_cast<int> (i) + 1) + " " + presets[i].name);
    }
    EXPECT_EQ (shown, expected);
}

TEST (StandalonePresetsMenu, AChoiceLoadsItsPresetAndADismissalNothing)
{
    const auto& presets = tarv::factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        TarvProcessor chosen, loaded;
        EXPECT_TRUE (tarv::loadChosenPreset (chosen, static_cast<int> (i) + 1));
        tarv::loadFactoryPreset (loaded, presets[i]);
        EXPECT_EQ (values (chosen), values (loaded)) << presets[i].name;
    }

    TarvProcessor untouched;
    untouched.parameterState().getParameter ("crush")->setValueNotifyingHost (0.5f);
    const auto before = values (untouched);
    // A dismissal, a negative number and the first number past the table.
    for (const int result : { 0, -1, static_cast<int> (presets.size()) + 1 })
        EXPECT_FALSE (tarv::loadChosenPreset (untouched, result)) << result;
    EXPECT_EQ (values (untouched), before);
    EXPECT_FALSE (ProcessorProbe::isResetPending (untouched));
}

TEST (StandalonePresetsMenu, ButtonSitsInTheTitleBarBesideOptions)
{
    TarvProcessor processor;
    juce::DocumentWindow window ("TARV", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setSize (760, 700);
    tarv::PresetsMenuButton button (window, [&processor] { return &processor; });
    // Nothing here adds the button to the window, so its constructor has to.
    EXPECT_EQ (button.getParentComponent(), &window);
    EXPECT_EQ (button.getButtonText(), "Presets");
    EXPECT_GE (button.getX(), 8 + 60) << "clear of JUCE's Options button";
    EXPECT_LE (button.getBottom(), window.getTitleBarHeight());
}
} // namespace
