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

ProgressBar::ProgressBar (bool enabled)
    : active (enabled && isatty (STDERR_FILENO) != 0),
      startMs (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update (double fraction)
{
    if (! active)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (now - startMs < quietPeriodMs || (shown && now - lastDrawMs < redrawPeriodMs))
        return;

    fraction = juce::jlimit (0.0, 1.0, fraction);
    const int filled = static_cast<int> (fraction * barWidth);
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar.toRawUTF8(), static_cast<int> (fraction * 100.0));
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
