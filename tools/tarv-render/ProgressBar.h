#pragma once

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** A one-line progress bar on standard error for renders that take a while.
    It stays silent when disabled, when stderr is not a terminal (logs and
    pipes get no carriage-return noise) and during the first second, so
    short renders print nothing. */
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    void update (double fraction);
    void finish();

private:
    bool active;
    bool shown = false;
    juce::uint32 startMs;
    juce::uint32 lastDrawMs = 0;
};

} // namespace tarv::render
