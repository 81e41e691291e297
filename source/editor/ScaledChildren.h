#pragma once

#include "EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** The editor's children, each with its design rectangle, in the order they
    were added, which is back to front. The tooltip window and the
    framework's corner resizer are not among them and stay unscaled. */
class ScaledChildren
{
public:
    /** Adds `child` to `parent`, visible, at the design rectangle of `id` in the layout table. */
    void add (juce::Component& parent, juce::Component& child, const char* id);

    /** Adds a bound control, then its caption if it has one, at the control's placement. */
    template <typename Part>
    void addPart (juce::Component& parent, Part& part)
    {
        const auto& placement = placementOf (tarv::idOf (part.param));
        add (parent, part.control, placement.control);
        if (part.hasCaption())
            add (parent, part.caption, placement.caption);
    }

    /** Gives every child its design rectangle, then shows it at `scale`
        times that rectangle, measured from the parent's top-left corner. */
    void place (float scale);

private:
    std::vector<std::pair<juce::Component*, tarv::layout::Area>> children;

    static const tarv::layout::Placement& placementOf (const char* id);
    void add (juce::Component& parent, juce::Component& child, tarv::layout::Area area);
};
