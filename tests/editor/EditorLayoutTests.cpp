/*
 * Checks that the editor's size, its stored scale and the rectangles of `tarv::layout::placements`
 * agree. The fixture-based tests open or resize the editor, then read back the window size,
 * `uiScale`, the size box and the bounds of the children; the `EditorLayoutTable` tests need no
 * editor and check the table by itself. Both rest on a design space of 760 x 700 units: the scaled
 * children keep their bounds in those units, and one shared transform brings them to the window's
 * size. The scale is held by the processor, so it outlasts an editor that is closed and opened
 * again.
 */
#include "EditorFixture.h"

#include "editor/EditorLayout.h"
#include "editor/WindowScale.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace
{
using EditorLayout = EditorFixture;

/** The 37 controls and labels that get the scale transform: every child
    except the tooltip window and the framework's corner resizer. */
std::vector<juce::Component*> scaledChildren (TarvEditor& e)
{
    // The result keeps the order of `getChildren`, back to front. The rectangle test below relies
    // on it to find a caption as the child right after its control.
    std::vector<juce::Component*> result;
    for (auto* c : e.getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (c) == nullptr
            && dynamic_cast<juce::ResizableCornerComponent*> (c) == nullptr)
            result.push_back (c);
    return result;
}

bool hasDisplayAtLeast (int width, int height)
{
    // Without a display the answer is true, so a headless run goes through the cases instead of
    // skipping them.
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

    // 2.0 and 0.3 lie outside the allowed range and must land on its ends: 760 x 700 times 1.25 is
    // 950 x 875, and times 0.6 is 456 x 420.
    const OpeningCase cases[] {
        { 2.0f, 950, 875, "125%", 5 },
        { 0.3f, 456, 420, "60%", 1 },
        { 0.9f, 684, 630, "90%", 3 },
        { 1.0f, 760, 700, "100%", 4 },
    };
    for (const auto& c : cases)
    {
        // `openEditor` builds the new editor before it drops the one it replaces. Closing the old
        // one first keeps two editors from sharing the processor while the scale changes.
        editor.reset();
        processor.setUiScale (c.stored);
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_EQ (box ("uiSize").getText(), c.shown) << c.stored;
        EXPECT_EQ (box ("uiSize").getSelectedId(), c.selectedId) << c.stored;
        // The scale read back is that of the window shown, so a stored 2.0 comes back as 1.25.
        EXPECT_FLOAT_EQ (processor.uiScale(), tarv::window::scaleForSize (c.width, c.height)) << c.stored;
    }
}

TEST_F (EditorLayout, SizeBoxResizesTheWindowAndStoresTheScale)
{
    // The synchronous notification runs the box's change handler inside this call. No message loop
    // runs here, so a queued one would not arrive before the checks.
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
    // The tighter side sets the scale: 673 / 760 = 0.8855 is just below 620 / 700 = 0.8857. It
    // rounds to 89%, which matches no item of the box, hence the selected ID 0 below.
    EXPECT_FLOAT_EQ (processor.uiScale(), 673.0f / 760.0f);
    EXPECT_EQ (box ("uiSize").getText(), "89%");
    EXPECT_EQ (box ("uiSize").getSelectedId(), 0);
}

juce::Rectangle<int> rectangle (const tarv::layout::Area& area) { return { area.x, area.y, area.width, area.height }; }

/** Every rectangle of the table, controls and captions, with a name for messages. */
std::vector<std::pair<std::string, tarv::layout::Area>> allAreas()
{
    std::vector<std::pair<std::string, tarv::layout::Area>> result;
    for (const auto& p : tarv::layout::placements)
    {
        result.emplace_back (p.id, p.control);
        if (! p.caption.isEmpty())
            result.emplace_back (std::string (p.id) + " caption", p.caption);
    }
    return result;
}

TEST (EditorLayoutTable, EveryRectangleLiesInsideTheDesignSpace)
{
    using tarv::window::designHeight;
    using tarv::window::designWidth;
    for (const auto& [name, area] : allAreas())
    {
        EXPECT_FALSE (area.isEmpty()) << name;
        EXPECT_GE (area.x, 0) << name;
        EXPECT_GE (area.y, 0) << name;
        EXPECT_LE (area.right(), designWidth) << name;
        EXPECT_LE (area.bottom(), designHeight) << name;
    }
}

TEST (EditorLayoutTable, NoTwoRectanglesOverlapByMoreThanOneUnit)
{
    // The order of the children then has no visible effect.
    const auto areas = allAreas();
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j)
        {
            const auto& a = areas[i].second;
            const auto& b = areas[j].second;
            // Both values are the length shared on one axis, negative where there is a gap.
            // Rectangles overlap only if both are positive, so the smaller one decides: x ranges
            // 10 to 50 and 49 to 90 share 1 unit and pass, whatever `down` is.
            const int across = std::min (a.right(), b.right()) - std::max (a.x, b.x);
            const int down = std::min (a.bottom(), b.bottom()) - std::max (a.y, b.y);
            EXPECT_LE (std::min (across, down), 1) << areas[i].first << " and " << areas[j].first;
        }
}

TEST (EditorLayoutTable, EachCaptionLiesDirectlyAboveItsControl)
{
    int captioned = 0;
    for (const auto& p : tarv::layout::placements)
    {
        if (p.caption.isEmpty())
            continue;
        ++captioned;
        EXPECT_EQ (p.caption.x, p.control.x) << p.id;
        EXPECT_EQ (p.caption.width, p.control.width) << p.id;
        // A gap of 0 means that the two touch. Under a caption 14 units high, for example, the gap
        // may be 0 to 13.
        const int gap = p.control.y - p.caption.bottom();
        EXPECT_GE (gap, 0) << p.id;
        EXPECT_LT (gap, p.caption.height) << p.id << ": nothing fits between caption and control";
    }
    EXPECT_EQ (captioned, 13); // the two loop boxes and the eleven main sliders
}

TEST (EditorLayoutTable, OnePlacementPerControlFoundByItsId)
{
    std::set<std::string> ids;
    for (const auto& p : tarv::layout::placements)
    {
        // `insert` reports false for an ID already in the set. The next check compares addresses,
        // so `find` must return the table's own row and not an equal copy.
        EXPECT_TRUE (ids.insert (p.id).second) << p.id << " is placed twice";
        EXPECT_EQ (tarv::layout::find (p.id), &p) << p.id;
    }
    EXPECT_EQ (tarv::layout::find ("nowhere"), nullptr);
}

TEST_F (EditorLayout, ChildrenKeepTheTablesRectanglesUnderOneScale)
{
    // 900 / 760 is about 1.18 but 700 / 700 is 1, so the height sets the scale and the spare width
    // changes nothing.
    editor->setSize (900, 700); // wider than the design aspect
    EXPECT_EQ (processor.uiScale(), 1.0f);

    const auto children = scaledChildren (*editor);
    ASSERT_EQ (children.size(), 37u);
    for (auto* c : children)
        EXPECT_EQ (c->getTransform(), juce::AffineTransform()) << c->getName();

    editor->setSize (570, 525); // 75 %
    for (auto* c : children)
    {
        EXPECT_EQ (c->getTransform(), juce::AffineTransform::scale (0.75f));
        // `getBoundsInParent` includes the transform, so this checks the place in the window.
        // `getBounds`, used further down, leaves it out and must still give the table's units at
        // 75%.
        EXPECT_TRUE (editor->getLocalBounds().contains (c->getBoundsInParent())) << c->getName();
    }

    // Each control sits at its rectangle, its caption (if any) right after it
    // and at the caption's rectangle.
    std::size_t placed = 0;
    for (const auto& p : tarv::layout::placements)
    {
        juce::Component& shown = control<juce::Component> (p.id);
        EXPECT_EQ (shown.getBounds(), rectangle (p.control)) << p.id;
        // A caption is recognised by its place in the child list, so it must be added directly
        // after its control. The `+ 1` needs `shown` to be in `children`.
        const auto next = std::find (children.begin(), children.end(), &shown) + 1;
        const bool captioned = next != children.end() && dynamic_cast<juce::Label*> (*next) != nullptr;
        EXPECT_EQ (captioned, ! p.caption.isEmpty()) << p.id;
        if (captioned)
        {
            EXPECT_EQ ((*next)->getBounds(), rectangle (p.caption)) << p.id;
        }
        placed += captioned ? 2 : 1;
    }
    // With the 13 captions counted in the table test, 37 children mean 24 controls: 24 + 13 = 37.
    EXPECT_EQ (placed, children.size()) << "every scaled child has a row in the table";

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
    // Ends the test on null, since the checks below dereference the pointer.
    ASSERT_NE (constrainer, nullptr);
    // The design size at the smallest and the largest scale.
    EXPECT_EQ (constrainer->getMinimumWidth(), 456);
    EXPECT_EQ (constrainer->getMinimumHeight(), 420);
    EXPECT_EQ (constrainer->getMaximumWidth(), 950);
    EXPECT_EQ (constrainer->getMaximumHeight(), 875);
    // The ratio is width over height. The limits above share it (456 / 420 = 950 / 875 = 760 /
    // 700), so limits and ratio cannot conflict.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 760.0 / 700.0);
    EXPECT_TRUE (editor->isResizable());
}

TEST_F (EditorLayout, ProcessorCreatesThisEditor)
{
    editor.reset();
    // The caller owns the returned editor. As a local it is destroyed before the fixture's
    // processor. A null result fails as well, because casting null gives null.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<TarvEditor*> (created.get()), nullptr);
}
} // namespace
