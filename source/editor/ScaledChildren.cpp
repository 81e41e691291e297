/*
 * Records each child with its design rectangle while the editor is built, then lays them all out
 * for a given window scale.
 */
#include "ScaledChildren.h"

void ScaledChildren::add (juce::Component& parent, juce::Component& child, const char* id)
{
    add (parent, child, placementOf (id).control);
}

void ScaledChildren::place (float scale)
{
    for (const auto& [child, area] : children)
        child->setBounds (area.x, area.y, area.width, area.height);

    // Bounds stay in design units and only the transform carries the scale, so a control's own
    // drawing code sees the same size in every window.
    const auto transform = juce::AffineTransform::scale (scale);
    for (const auto& [child, area] : children)
        child->setTransform (transform);
}

const tarv::layout::Placement& ScaledChildren::placementOf (const char* id)
{
    static constexpr tarv::layout::Placement nowhere { "", {} };
    const auto* placement = tarv::layout::find (id);
    jassert (placement != nullptr); // every child the editor shows has a row in the table
    return placement != nullptr ? *placement : nowhere;
}

void ScaledChildren::add (juce::Component& parent, juce::Component& child, tarv::layout::Area area)
{
    parent.addAndMakeVisible (child);
    children.emplace_back (&child, area);
}
