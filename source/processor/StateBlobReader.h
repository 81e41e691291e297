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

/** True when JUCE 7's XmlDocument can be given this text without reading
    past its end, recursing without bound or expanding DTD entities.

    The check follows XmlDocument's own path through the text, so its depth
    is the parser's depth. It refuses text that the parser would reject
    anyway, plus: malformed UTF-8 and raw control characters (not XML), any
    entity other than the five predefined ones and plain decimal or hex
    character references, non-ASCII characters inside tags, more than
    maxStateXmlDepth levels and more than maxStateTextBytes bytes. numBytes
    may include trailing bytes after a zero byte; the parser stops at the
    first zero, and so does the check. */
bool isSafeStateXmlText (const char* text, std::size_t numBytes);

/** getXmlFromBinary, for a blob made by copyXmlToBinary, with the text
    checked by isSafeStateXmlText first. Returns nullptr when the blob holds
    no readable element. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

} // namespace tarv
