#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tarv::render
{

/** A one-line progress bar on standard error for renders that take a while:
    a bar and the time left when the length of the input is known, the audio
    time rendered so far when it is not. It stays silent when disabled, when stderr is not a
    terminal (logs and pipes get no carriage-return noise) and during the
    first second, so short renders print nothing. */
class ProgressBar
{
public:
    ProgressBar (bool enabled, std::optional<juce::int64> totalFrames, double sampleRate);
    ~ProgressBar();

    void update (juce::int64 framesDone);
    void finish();

    /** The line shown after framesDone frames elapsedMs into the render,
        without the carriage return; with a known length it ends in the time
        left, reckoned from the pace so far. */
    juce::String describe (juce::int64 framesDone, juce::uint32 elapsedMs) const;

private:
    std::optional<juce::int64> total;
    double sampleRate;
    bool active;
    bool shown = false;
    juce::uint32 startMs;
    juce::uint32 lastDrawMs = 0;
};

} // namespace tarv::render
