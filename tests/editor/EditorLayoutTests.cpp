#include "EditorFixture.h"

#include "editor/WindowScale.h"

namespace
{
using EditorLayout = EditorFixture;

/** The 37 controls and labels that get the scale transform: every child
    except the tooltip window and the framework's corner resizer. */
std::vector<juce::Component*> scaledChildren (TarvEditor& e)
{
    std::vector<juce::Component*> result;
    for (auto* c : e.getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (c) == nullptr
            && dynamic_cast<juce::ResizableCornerComponent*> (c) == nullptr)
            result.push_back (c);
    return result;
}

bool hasDisplayAtLeast (int width, int height)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display == nullptr || (display->userArea.getWidth() >= width && display->userArea.getHeight() >= height);
}

struct OpeningCase
{
    float stored;
    int width, height;
    const char* shown;
    int selectedId;
};

TEST_F (EditorLayout, OpensAtTheStoredScale)
{
    // Without a display the stored scale stands; a display needs 60 x 80 of room
    // around the largest window for these cases to apply.
    if (! hasDisplayAtLeast (950 + 60, 875 + 80))
        GTEST_SKIP() << "the primary display is too small for the 125% window";

    const OpeningCase cases[] {
        { 2.0f, 950, 875, "125%", 5 },
        { 0.3f, 456, 420, "60%", 1 },
        { 0.9f, 684, 630, "90%", 3 },
        { 1.0f, 760, 700, "100%", 4 },
    };
    for (const auto& c : cases)
    {
        editor.reset();
        processor.setUiScale (c.stored);
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_EQ (box ("uiSize").getText(), c.shown) << c.stored;
        EXPECT_EQ (box ("uiSize").getSelectedId(), c.selectedId) << c.stored;
        EXPECT_FLOAT_EQ (processor.uiScale(), tarv::window::scaleForSize (c.width, c.height)) << c.stored;
    }
}

TEST_F (EditorLayout, SizeBoxResizesTheWindowAndStoresTheScale)
{
    box ("uiSize").setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (editor->getBounds().getWidth(), 760);
    EXPECT_EQ (editor->getBounds().getHeight(), 700);
    EXPECT_EQ (processor.uiScale(), 1.0f);

    box ("uiSize").setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (editor->getWidth(), 950);
    EXPECT_EQ (editor->getHeight(), 875);
    EXPECT_EQ (processor.uiScale(), 1.25f);
    EXPECT_EQ (box ("uiSize").getText(), "125%");
}

TEST_F (EditorLayout, ASizeBetweenTheChoicesShowsItsPercentWithoutSelection)
{
    editor->setSize (673, 620); // what a 1000 x 700 user area gives the default scale
    EXPECT_FLOAT_EQ (processor.uiScale(), 673.0f / 760.0f);
    EXPECT_EQ (box ("uiSize").getText(), "89%");
    EXPECT_EQ (box ("uiSize").getSelectedId(), 0);
}

TEST_F (EditorLayout, ChildrenKeepDesignRectanglesUnderOneScale)
{
    editor->setSize (900, 700); // wider than the design aspect
    EXPECT_EQ (processor.uiScale(), 1.0f);

    const auto children = scaledChildren (*editor);
    ASSERT_EQ (children.size(), 37u);
    for (auto* c : children)
        EXPECT_EQ (c->getTransform(), juce::AffineTransform()) << c->getName();

    editor->setSize (570, 525); // 75 %
    for (auto* c : children)
        EXPECT_EQ (c->getTransform(), juce::AffineTransform::scale (0.75f));

    EXPECT_EQ (slider ("tighten").getBounds(), juce::Rectangle<int> (230, 105, 300, 226));
    EXPECT_EQ (slider ("decay").getBounds(), juce::Rectangle<int> (42, 216, 146, 110));
    EXPECT_EQ (button ("capture").getBounds(), juce::Rectangle<int> (270, 333, 220, 38));
    EXPECT_EQ (box ("uiSize").getBounds(), juce::Rectangle<int> (650, 24, 85, 28));
    EXPECT_EQ (box ("end").getBounds(), juce::Rectangle<int> (578, 151, 146, 35));
    EXPECT_EQ (slider ("tempo").getBounds(), juce::Rectangle<int> (605, 423, 130, 61));
    EXPECT_EQ (caption ("MANUAL BPM").getBounds(), juce::Rectangle<int> (605, 402, 130, 20));
    EXPECT_EQ (slider ("delay").getBounds(), juce::Rectangle<int> (572, 636, 156, 39));
    EXPECT_EQ (slider ("roomTone").getBounds(), juce::Rectangle<int> (612, 531, 96, 70));
    EXPECT_EQ (button ("host").getBounds(), juce::Rectangle<int> (587, 674, 145, 22));
    // At 75 % the host button shows in the window's bottom-right part.
    EXPECT_EQ (button ("host").getBoundsInParent(), juce::Rectangle<int> (440, 505, 109, 17));

    // The tooltip window and the framework's corner resizer are left unscaled.
    int unscaled = 0;
    for (auto* c : editor->getChildren())
        if (std::find (children.begin(), children.end(), c) == children.end())
        {
            EXPECT_TRUE (c->getTransform().isIdentity());
            ++unscaled;
        }
    EXPECT_EQ (unscaled, 2);
    int tooltipWindows = 0;
    for (auto* c : editor->getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (c) != nullptr)
            ++tooltipWindows;
    EXPECT_EQ (tooltipWindows, 1) << "the tooltip window lives inside the editor";
}

TEST_F (EditorLayout, ResizeLimitsAndAspectRatio)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 456);
    EXPECT_EQ (constrainer->getMinimumHeight(), 420);
    EXPECT_EQ (constrainer->getMaximumWidth(), 950);
    EXPECT_EQ (constrainer->getMaximumHeight(), 875);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 760.0 / 700.0);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorLayout, ProcessorCreatesThisEditor)
{
    editor.reset();
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<TarvEditor*> (created.get()), nullptr);
}
} // namespace
