#pragma once

#include "DeviceLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarv::device
{
/** The device line as the app's window draws it: lineFor's text, in a
    warning colour when it asks the player to act. The guide's picture paints
    this same component. */
class LineView : public juce::Label
{
public:
    static constexpr int height = 22;

    LineView();

    /** Shows the line for this state. */
    void show (const State& state);
};
} // namespace tarv::device
