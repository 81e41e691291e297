#pragma once

#include "StateEnvelope.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace tarv
{

/** Longest state text that a restore reads, and that a save of a restored
    state may write. Our own states are about 1.5 kB; the cap bounds the time
    that the value tree's property look-ups and the string pool spend on a
    hostile blob. */
inline constexpr std::size_t maxStateTextBytes = 256 * 1024;

/** Characters that a restore reckons for each number that a save writes
    (parameter values, the window's scale): more than the longest text the
    framework writes for a double, 23 characters as in
    "-0.00001234567890123457". */
inline constexpr int longestNumberTextBytes = 32;

/** Deepest element nesting that a restore reads. Our states are two levels
    deep; the value tree and its XML writer recurse per level. */
inline constexpr int maxStateXmlDepth = 64;

/** The element in a blob made by copyXmlToBinary, as a value tree: every
    attribute a string property (one named "base64:..." too, since states
    hold no binary values), every child element a child, character data
    left out.

    The text ends where the framework's reader ends it: at the length field,
    the end of the data or the first zero byte. It must be well-formed XML
    1.0 in UTF-8 (whatever its declaration says) without a document type, no
    longer than maxStateTextBytes and no deeper than maxStateXmlDepth.
    Returns an invalid tree for anything else. */
juce::ValueTree readStateTree (const void* data, int sizeInBytes);

} // namespace tarv
