#pragma once

#include "ParameterDriver.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarv::midi
{
/** Space toggles "capture" while the app's window has focus, as a latch
    footswitch does. The window listens, not the editor; the keys the
    editor's own controls take (Return, the arrows) never reach it. */
class CaptureKey final : public juce::KeyListener
{
public:
    explicit CaptureKey (ParameterDriver& parametersToPlay) : parameters (parametersToPlay) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::spaceKey))
            return false;
        parameters.apply ({ Action::Kind::toggle, "capture" }, juce::Time::getMillisecondCounterHiRes(), 0.0);
        return true;
    }

private:
    ParameterDriver& parameters;
};
} // namespace tarv::midi
