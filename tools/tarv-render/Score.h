#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tarv::render
{

/** When a score entry happens: seconds, or beats counted at the score's tempo. */
struct ScoreTime
{
    double amount = 0.0;
    bool inBeats = false;
};

/** One line of a performance score, as written: at TIME set TARGET to VALUE.
    The target is a parameter ID or "tempo-host"; the value is still text
    because its meaning depends on the parameter. */
struct ScoreEntry
{
    ScoreTime time;
    juce::String target;
    juce::String value;
    juce::String origin; // "score.txt:12" or "--at 1.5 tighten 40", for messages
};

/** Reads a score text, one "TIME TARGET VALUE" per line; '#' starts a
    comment, blank lines are skipped. Throws RenderError naming the line. */
std::vector<ScoreEntry> parseScore (const juce::String& text, const juce::String& sourceName);

/** Reads a score file's bytes as parseScore does. A NUL byte, which no
    text holds, is an error at its line. Throws RenderError. */
std::vector<ScoreEntry> parseScoreBytes (const juce::MemoryBlock& bytes, const juce::String& sourceName);

/** One "--at TIME TARGET VALUE" option of the command line. */
ScoreEntry parseAtOption (const juce::String& time, const juce::String& target, const juce::String& value);

/** "1.5", "1.5s" (seconds) or "4b" (beats); nothing negative or non-finite. */
bool parseScoreTime (const juce::String& text, ScoreTime& result);

/** A plain decimal number, the whole text, finite. */
bool parseNumber (const juce::String& text, double& result);

/** The score syntax, for --help and the README. */
juce::String scoreFormatHelp();

} // namespace tarv::render
