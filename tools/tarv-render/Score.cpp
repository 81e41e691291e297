/*
 * Reads performance scores, from a file or from --at options, into ScoreEntry records. A file goes
 * from parseScoreBytes to parseScore, which splits each line into time, target and value; both
 * routes share parseScoreTime, and through it parseNumber, for the time. Targets and values stay
 * text and are not checked here beyond being present. Errors are thrown as RenderError with the
 * origin of the entry in front, and the first bad line ends the reading.
 */
#include "Score.h"

#include "RenderError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarv::render
{

// Leaves result untouched when it returns false, so callers can keep a default there.
bool parseNumber (const juce::String& text, double& result)
{
    // strtod alone would accept "inf", "0x1p3" and leading blanks.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.+-eE"))
        return false;

    // strtod sets end to point into this buffer, so the copy has to live until the comparison
    // below.
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5.2" ends early and is refused, as
    // is a lone "-". The finite check catches numbers too large for a double, such as 1e999, which
    // come back as infinity.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

// Cuts off at most one unit letter and leaves the rest to parseNumber: "4b" becomes 4 beats, while
// "4bs" leaves "4b", which is no number. Text without a unit means seconds. Blanks around the text
// are refused, and result is written only on success.
bool parseScoreTime (const juce::String& text, ScoreTime& result)
{
    ScoreTime time;
    auto number = text;
    if (text.endsWithIgnoreCase ("b"))
    {
        time.inBeats = true;
        number = text.dropLastCharacters (1);
    }
    else if (text.endsWithIgnoreCase ("s"))
    {
        number = text.dropLastCharacters (1);
    }

    if (! parseNumber (number, time.amount) || time.amount < 0.0)
        return false;

    result = time;
    return true;
}

namespace
{
// Call it only for a text that parseScoreTime refused. If the amount does parse as a number, being
// negative is the one reason left, as for "-2b"; otherwise the amount itself is quoted, as for
// "x1b".
juce::String timeProblem (const juce::String& text)
{
    const bool inUnits = text.endsWithIgnoreCase ("b") || text.endsWithIgnoreCase ("s");
    const auto amount = inUnits ? text.dropLastCharacters (1) : text;
    double value = 0.0;
    const auto what = ! parseNumber (amount, value) ? "\"" + amount + "\" is not a number"
                                                    : juce::String ("a time cannot be negative");
    return "bad time \"" + text + "\": " + what + "; write seconds (1.5 or 1.5s) or beats (4b)";
}
} // namespace

std::vector<ScoreEntry> parseScore (const juce::String& text, const juce::String& sourceName)
{
    std::vector<ScoreEntry> entries;
    juce::StringArray lines;
    lines.addLines (text);

    for (int index = 0; index < lines.size(); ++index)
    {
        // Editors count lines from 1, the loop from 0. Blank and comment lines advance the index
        // too, so the number matches the file.
        const auto origin = sourceName + ":" + juce::String (index + 1);
        // The comment goes before the trim, so a line with nothing but a comment ends up empty and
        // is skipped.
        const auto line = lines[index].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        // Cutting at the first blank and then at the first tab ends the word at whichever comes
        // earlier. "2b", a tab and "capture on" is first cut to "2b", the tab and "capture", then
        // to "2b".
        const auto timeText = line.upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false);
        const auto afterTime = line.substring (timeText.length()).trim();
        const auto target =
            afterTime.upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false);
        // All that follows the target belongs to the value, so a value may contain blanks.
        const auto value = afterTime.substring (target.length()).trim();

        if (target.isEmpty() || value.isEmpty())
            throw RenderError (origin + ": expected TIME PARAMETER VALUE (e.g. \"1.5 tighten 40\"), got \"" + line
                               + "\"");

        ScoreEntry entry;
        if (! parseScoreTime (timeText, entry.time))
            throw RenderError (origin + ": " + timeProblem (timeText));

        entry.target = target;
        entry.value = value;
        entry.origin = origin;
        // Entries keep the order of the lines and are not sorted by time; the order decides
        // between changes at the same time.
        entries.push_back (entry);
    }
    return entries;
}

std::vector<ScoreEntry> parseScoreBytes (const juce::MemoryBlock& bytes, const juce::String& sourceName)
{
    // juce::String ends at a NUL, so everything after one would be dropped
    // without a word.
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    if (const auto* nul = std::find (begin, end, '\0'); nul != end)
        throw RenderError (sourceName + ":" + juce::String (std::count (begin, nul, '\n') + 1)
                           + ": a NUL byte; a score is plain text");
    return parseScore (juce::String::fromUTF8 (begin, static_cast<int> (bytes.getSize())), sourceName);
}

ScoreEntry parseAtOption (const juce::String& time, const juce::String& target, const juce::String& value)
{
    ScoreEntry entry;
    // Built from the raw arguments before they are checked, so that each error below can quote the
    // option as it was typed.
    entry.origin = "--at " + time + " " + target + " " + value;
    if (! parseScoreTime (time, entry.time))
        throw RenderError (entry.origin + ": " + timeProblem (time));
    if (target.trim().isEmpty() || value.trim().isEmpty())
        throw RenderError (entry.origin + ": expected --at TIME PARAMETER VALUE (e.g. --at 1.5 tighten 40)");

    entry.target = target.trim();
    entry.value = value.trim();
    return entry;
}

juce::String scoreFormatHelp()
{
    return "Score format (--score FILE, one change per line; --at adds one more):\n"
           "  TIME PARAMETER VALUE      # '#' starts a comment\n"
           "  TIME       seconds (1.5 or 1.5s) or beats (4b) at the score's tempo: the\n"
           "             tempo the plug-in follows at time 0 (120 BPM unless changed)\n"
           "  PARAMETER  a parameter ID (see --list-parameters) or tempo-host\n"
           "  VALUE      the plain value in the parameter's own units (tighten 40,\n"
           "             output -6); a choice by its text or index (start 1/8,\n"
           "             filterMode High-pass); a switch as on/off/1/0 (capture on);\n"
           "             tempo-host BPM or none (the host reports no tempo, so the\n"
           "             manual tempo applies; the host reports 120 BPM by default)\n"
           "  Names and values ignore case (Capture ON). A value outside its range\n"
           "  (tighten 150, tempo-host 400: hosts report 30 to 300 BPM here) is an\n"
           "  error that names the line and the range; nothing is clamped.\n"
           "  A change takes effect at the start of the audio block containing its\n"
           "  time, as automation does in a host; changes at the same time apply in\n"
           "  the order written. A capture that is on from the first block starts no\n"
           "  loop: the plug-in waits until it has seen capture off.\n"
           "  Example:\n"
           "    0     start   1/2\n"
           "    2b    capture on\n"
           "    3.0   tighten 50\n"
           "    4b    decay   35     # tail preset Short\n"
           "    6b    capture off\n";
}

} // namespace tarv::render
