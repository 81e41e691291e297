#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace tarv
{

/** Longest state text that a restore reads. Our own states are about 1.5 kB;
    the cap bounds the framework's superlinear paths (attribute look-ups in
    ValueTree::createXml, string-pool inserts) on hostile blobs. */
inline constexpr std::size_t maxStateTextBytes = 256 * 1024;

/** Deepest element nesting that a restore reads. Our states are two levels
    deep; XmlDocument, ValueTree::fromXml and createXml recurse per level. */
inline constexpr int maxStateXmlDepth = 64;

enum class StateTextVerdict
{
    readable,    // JUCE's parser may be run on it
    parserFails, // the parser would find no element in it
    unsafe       // the parser must not see it, or XML forbids it
};

/** Tells whether JUCE 7's XmlDocument can be given this text without reading
    past its end, recursing without bound or expanding DTD entities.

    The check follows XmlDocument's own path through the text, so its depth
    is the parser's depth, and gives up where the parser would fail for good
    (parserFails). It calls unsafe: malformed UTF-8 and raw control
    characters (not XML), any entity other than the five predefined ones and
    plain decimal or hex character references, non-ASCII characters inside
    tags, an attribute repeated in one tag, binary ("base64:") attributes,
    more than maxStateXmlDepth levels and more than maxStateTextBytes bytes. numBytes may include bytes after a
    zero byte; the parser stops at the first zero, and so does the check. */
StateTextVerdict checkStateXmlText (const char* text, std::size_t numBytes);

/** getXmlFromBinary, for a blob made by copyXmlToBinary, when
    checkStateXmlText finds its text readable. Returns nullptr when the blob holds
    no readable element. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

} // namespace tarv
