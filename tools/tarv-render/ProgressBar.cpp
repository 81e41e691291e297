/*
 * Draws and erases a single status line on standard error. update() decides whether a redraw is
 * due and prints what describe() composes, while finish() blanks the line and switches the bar off
 * for good. The clock starts in the constructor, so the quiet period and the time left both count
 * from there.
 */
#include "ProgressBar.h"

#include <cmath>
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

// Clears the line even when an exception ends the render before finish() is called.
ProgressBar::~ProgressBar() { finish(); }

namespace
{
/** h:mm:ss, or m:ss under an hour when short is asked for. */
juce::String clockText (juce::int64 seconds, bool shortForm)
{
    // 75 seconds give "1:15" in the short form and "0:01:15" in the long one; 3675 give "1:01:15"
    // in both.
    const auto minutesAndSeconds =
        juce::String ((seconds / 60) % 60).paddedLeft ('0', shortForm && seconds < 3600 ? 1 : 2) + ":"
        + juce::String (seconds % 60).paddedLeft ('0', 2);
    return shortForm && seconds < 3600 ? minutesAndSeconds : juce::String (seconds / 3600) + ":" + minutesAndSeconds;
}
} // namespace

juce::String ProgressBar::describe (juce::int64 framesDone, juce::uint32 elapsedMs) const
{
    // A total of zero counts as unknown, which also keeps it out of the division below.
    if (! total.has_value() || *total <= 0)
    {
        const auto seconds = static_cast<juce::int64> (static_cast<double> (framesDone) / sampleRate);
        return "rendering: " + clockText (seconds, false) + " of audio so far";
    }

    // The limit holds the bar at 100% if more frames arrive than were announced, and keeps the
    // repeat counts from going negative.
    const double fraction = juce::jlimit (0.0, 1.0, static_cast<double> (framesDone) / static_cast<double> (*total));
    const int filled = static_cast<int> (fraction * barWidth);
    const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
    auto line =
        "rendering [" + bar + "] " + juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) + "%";
    if (fraction > 0.0 && fraction < 1.0)
    {
        // A quarter done after 10 seconds leaves 10 * 0.75 / 0.25 = 30 seconds. At fraction 0
        // there is no pace to divide by.
        const double left = elapsedMs / 1000.0 * (1.0 - fraction) / fraction;
        line << ", " << clockText (static_cast<juce::int64> (std::ceil (left)), true) << " left";
    }
    return line;
}

void ProgressBar::update (juce::int64 framesDone)
{
    if (! active)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned differences stay right when the millisecond counter wraps around.
    if (now - startMs < quietPeriodMs || (shown && now - lastDrawMs < redrawPeriodMs))
        return;

    // Padded, so that a shorter line covers a longer one before it.
    std::fprintf (stderr, "\r%-*s", barWidth + 28, describe (framesDone, now - startMs).toRawUTF8());
    std::fflush (stderr);
    shown = true;
    lastDrawMs = now;
}

void ProgressBar::finish()
{
    if (shown)
    {
        std::fprintf (stderr, "\r%*s\r", barWidth + 28, "");
        std::fflush (stderr);
    }
    shown = false;
    active = false;
}

} // namespace tarv::render
