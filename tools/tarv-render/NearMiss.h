#pragma once

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** The number of single-character insertions, deletions, substitutions and
    swaps of neighbours that turn a into b, ignoring case. */
int editDistance (const juce::String& a, const juce::String& b);

/** The name among names that text most likely meant to be: the closest by
    editDistance when it is within a third of the name's length (at least
    one edit, at most three), or "" when none is that close. */
juce::String nearestName (const juce::String& text, const juce::StringArray& names);

/** " (did you mean \"NAME\"?)" for the nearest name, or "" when there is none. */
juce::String didYouMean (const juce::String& text, const juce::StringArray& names);

} // namespace tarv::render
