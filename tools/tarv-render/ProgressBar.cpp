#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace tarv::render
{

namespace
{
constexpr juce::uint32 quietPeriodMs = 1000;
constexpr juce::uint32 redrawPeriodMs = 100;
constexpr int barWidth = 40;
} // namespace

ProgressBar::ProgressBar (bool enabled, std::optional<juce::int64> totalFrames, double rate)
    : total (totalFrames),
      sampleRate (rate),
      active (enabled && isatty (STDERR_FILENO) != 0),
      startMs (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar() { finish(); }

juce::String ProgressBar::describe (juce::int64 framesDone) const
{
    if (! total.has_value() || *total <= 0)
    {
        const auto seconds = static_cast<juce::int64> (static_cast<double> (framesDone) / sampleRate);
        return "rendering: " + juce::String (seconds / 3600) + ":"
               + juce::String ((seconds / 60) % 60).paddedLeft ('0', 2) + ":"
               + juce::String (seconds % 60).paddedLeft ('0', 2) + " of audio so far";
    }

    const double fraction = juce::jlimit (0.0, 1.0, static_cast<double> (framesDone) / static_cast<double> (*total));
    const int filled = static_cast<int> (fraction * barWidth);
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    return "rendering [" + bar + "] " + juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) + "%";
}

void ProgressBar::update (juce::int64 framesDone)
{
    if (! active)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (now - startMs < quietPeriodMs || (shown && now - lastDrawMs < redrawPeriodMs))
        return;

    std::fprintf (stderr, "\r%s", describe (framesDone).toRawUTF8());
    std::fflush (stderr);
    shown = true;
    lastDrawMs = now;
}

void ProgressBar::finish()
{
    if (shown)
    {
        std::fprintf (stderr, "\r%*s\r", barWidth + 20, "");
        std::fflush (stderr);
    }
    shown = false;
    active = false;
}

} // namespace tarv::render
