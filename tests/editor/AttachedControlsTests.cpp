/*
 * Checks the box and slider wrappers that tie a control to one parameter, on a real processor's
 * parameter tree with no editor around them. A test first gives the parameter a value other than
 * the one expected by chance, then builds the wrapper and reads the control at once, so a control
 * that waited for a later change would fail. The choice test covers item selection, naming and
 * caption; the slider test compares a look that brings its own text functions with one that leaves
 * them out.
 */
#include "editor/AttachedControls.h"
#include "editor/ValueText.h"
#include "processor/TarvProcessor.h"

#include <gtest/gtest.h>

namespace
{
using tarv::Param;
using tarv::controls::AttachedChoice;
using tarv::controls::AttachedSlider;
using tarv::controls::SliderLook;
using tarv::controls::Tag;

class AttachedControls : public testing::Test
{
protected:
    // Declared before the reference below, which is bound to this processor's tree when the
    // fixture is built.
    TarvProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.parameterState();

    void setPlain (Param param, float plainValue)
    {
        // Hosts set normalised values, so the plain one is converted first.
        auto& p = *state.getParameter (tarv::idOf (param));
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }
};

TEST_F (AttachedControls, AChoiceShowsItsParametersValueAsSoonAsItIsMade)
{
    // The box holds its items before the attachment selects one.
    setPlain (Param::minimumLength, 7.0f);
    AttachedChoice box (state, Param::minimumLength, Tag::name, "MINIMUM LOOP");
    // Item IDs start at 1 because JUCE keeps 0 for no selection: choice index 7 is item 8.
    EXPECT_EQ (box.control.getSelectedId(), 8);
    EXPECT_EQ (box.control.getText(), "1/128");
    EXPECT_EQ (box.control.getName(), tarv::idOf (Param::minimumLength));
    EXPECT_TRUE (box.control.getComponentID().isEmpty());
    EXPECT_TRUE (box.hasCaption());
    EXPECT_EQ (box.caption.getText(), "MINIMUM LOOP");
}

TEST_F (AttachedControls, ASlidersOwnTextReplacesTheParametersAndItsDefaultStays)
{
    setPlain (Param::mix, 0.25f);
    const SliderLook percent { juce::Slider::LinearHorizontal, 22, tarv::text::percent, tarv::text::fromPercent };
    const SliderLook ownText { juce::Slider::LinearHorizontal, 22 };
    AttachedSlider mix (state, Param::mix, Tag::componentId, percent);
    // Both sliders follow the same parameter, so differing texts can come from the look alone.
    AttachedSlider plain (state, Param::mix, Tag::name, ownText);

    EXPECT_EQ (mix.control.getComponentID(), tarv::idOf (Param::mix));
    EXPECT_FALSE (mix.hasCaption());
    EXPECT_EQ (mix.control.getValue(), 0.25);
    EXPECT_EQ (mix.control.getTextFromValue (0.25), "25%");
    EXPECT_EQ (mix.control.getValueFromText ("40%"), 0.4);

    auto& parameter = *state.getParameter (tarv::idOf (Param::mix));
    EXPECT_EQ (plain.control.getTextFromValue (0.25), parameter.getText (parameter.convertTo0to1 (0.25f), 0));
    for (auto* part : { &mix, &plain })
        EXPECT_EQ (part->control.getDoubleClickReturnValue(), parameter.convertFrom0to1 (parameter.getDefaultValue()))
            << "the attachment's double-click value";
}
} // namespace
