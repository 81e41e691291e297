#pragma once

#include "FileSignature.h"

#include <optional>

namespace tarv::render
{

/** What a WAV, RF64 or AIFF header says about its audio data, read from the
    chunk headers alone. libsndfile keeps to the bytes that a file holds, so
    this is what tells a file cut short from a complete one. */
struct DeclaredLength
{
    /** WAV and RF64: the data chunk's size in bytes, none for the
        placeholders of a file streamed to a pipe (0xFFFFFFFF, or a negative
        64-bit size). AIFF: none. */
    std::optional<juce::int64> dataBytes;

    /** AIFF: the frame count of the COMM chunk. WAV: none. */
    std::optional<juce::int64> frames;

    /** Where the data chunk's audio starts (WAV and RF64), or -1. */
    juce::int64 dataOffset = -1;

    /** True when the data size is a placeholder for "up to the end". */
    bool streamed = false;
};

/** Walks the top-level chunks of a regular file open as descriptor, which
    is fileSize bytes long, with pread (the file position stays). Looks at
    no more than a few thousand chunks and never past the end, so a damaged
    header costs no time. */
DeclaredLength readDeclaredLength (int descriptor, Container container, juce::int64 fileSize);

} // namespace tarv::render
