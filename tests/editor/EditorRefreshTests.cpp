#include "EditorFixture.h"
#include "ImageCompare.h"
#include "RepaintRecorder.h"

#include "editor/Readouts.h"
#include "editor/WindowScale.h"

namespace
{
/** The editor in a stand-in window that notes what the refresh asks to repaint. */
class EditorRefresh : public EditorFixture
{
protected:
    std::unique_ptr<RepaintRecorder> window;

    void watch (int width, int height)
    {
        editor->setSize (width, height);
        window = std::make_unique<RepaintRecorder> (*editor);
        tick(); // the first tick sets the tail-shape box from the knob
        window->forget();
    }

    void TearDown() override { window.reset(); }

    /** A design-unit area as the window shows it. */
    juce::Rectangle<int> inWindow (juce::Rectangle<int> area) const
    {
        const auto scale =
            juce::AffineTransform::scale (tarv::window::scaleForSize (editor->getWidth(), editor->getHeight()));
        return area.expanded (1).toFloat().transformedBy (scale).getSmallestIntegerContainer();
    }

    juce::Image fullFrame()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    }
};

bool sameArea (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    for (const auto& r : a)
        if (! b.containsRectangle (r))
            return false;
    for (const auto& r : b)
        if (! a.containsRectangle (r))
            return false;
    return true;
}

juce::String describe (const juce::RectangleList<int>& areas)
{
    juce::StringArray result;
    for (const auto& r : areas)
        result.add ("(" + r.toString() + ")");
    return result.joinIntoString (" ");
}

TEST_F (EditorRefresh, AnIdleWindowRequestsNoRepaint)
{
    struct Case
    {
        const char* what;
        float loopMs, tempo;
    };
    const Case cases[] {
        { "no loop", 0.0f, 120.0f },
        { "a loop playing at a steady length", 480.0f, 125.0f },
    };
    for (const auto& c : cases)
    {
        processor.publish (c.loopMs, c.tempo);
        watch (760, 700);
        for (int i = 0; i < 48; ++i) // two seconds of refreshes
            tick();
        EXPECT_TRUE (window->requested().isEmpty()) << c.what << ": " << window->requested().getBounds().toString();
        window.reset();
    }
}

TEST_F (EditorRefresh, AChangeRepaintsOnlyTheReadoutsItChanges)
{
    using namespace tarv::readouts;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> repainted; // in design units
    };
    const Case cases[] {
        { "decay, between two presets", [this] { automate ("decay", 30.0f); }, { area::tail, area::envelope } },
        { "the host's tempo with no loop", [this] { processor.publish (0.0f, 100.0f); }, { area::tail, area::length } },
        { "a loop starts", [this] { processor.publish (500.0f, 120.0f); }, { area::status } },
        { "tighten while no loop plays", [this] { automate ("tighten", 40.0f); }, { area::tail, area::length } },
        { "the initial loop length", [this] { automate ("start", 1.0f); }, { area::tail, area::length } },
    };
    for (const float scale : { 1.0f, 0.75f })
        for (const auto& c : cases)
        {
            editor.reset();
            for (auto* p : processor.getParameters()) // every case starts from the defaults, with no loop
                p->setValueNotifyingHost (p->getDefaultValue());
            processor.publish (0.0f, 120.0f);
            openEditor();
            automate ("decay", 60.0f); // a custom tail, so that the box keeps its text through the decay case
            watch (juce::roundToInt (760.0f * scale), juce::roundToInt (700.0f * scale));

            c.change();
            window->forget(); // what the controls repaint of themselves as their values move
            tick();

            juce::RectangleList<int> expected;
            for (const auto& part : c.repainted)
                expected.add (inWindow (part));
            EXPECT_TRUE (sameArea (window->requested(), expected))
                << c.what << " at " << scale << ": got " << describe (window->requested());
            window.reset();
        }
}

TEST_F (EditorRefresh, PaintingOnlyTheRequestedAreasGivesTheWholeFrame)
{
    // A window of another aspect, so that the scale and the gradient differ.
    watch (700, 560);
    auto shown = fullFrame();

    const std::function<void()> moves[] {
        [this] { automate ("decay", 35.0f); }, // the Short preset: the box changes too
        [this] { automate ("decay", 12.5f); },
        [this] { processor.publish (0.0f, 90.0f); },
        [this] { automate ("manualMode", 0.0f); }, // heading, knob and slider enabling
        [this] { automate ("tighten", 80.0f); },
        [this] { processor.publish (333.3f, 90.0f); }, // a loop plays
        [this] { automate ("capture", 1.0f); },
        [this] { processor.publish (250.0f, 120.0f); },
        [this] { automate ("end", 0.0f); },
        [this] { processor.publish (0.0f, 120.0f); }, // released
        [this] { automate ("decay", 100.0f); },
        [this] { automate ("decay", 0.0f); },           // the curve's sharpest corner
        [this] { processor.publish (7999.9f, 30.0f); }, // the longest texts
    };
    int frames = 0;
    for (const auto& move : moves)
    {
        move();
        tick();
        frames += window->paintRequested (shown) ? 1 : 0;

        EXPECT_EQ (differingPixels (shown, fullFrame()), 0) << "after move " << frames;
    }
    EXPECT_EQ (frames, static_cast<int> (std::size (moves))) << "every move repaints something";
}
} // namespace
