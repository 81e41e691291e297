#pragma once

#include <juce_core/juce_core.h>

namespace tarv::render
{

/** The containers that tarv-render tells apart by their first bytes. */
enum class Container
{
    unknown,
    wav,
    aiff,
    flac,
    ogg,
    mpeg
};

/** How many leading bytes identifyContainer and describeLeadingBytes look at. */
inline constexpr int signatureLength = 40;

/** The container that a file's first bytes announce: RIFF or RF64 with
    WAVE; FORM with AIFF or AIFC; fLaC; OggS (Vorbis, Opus or another
    codec); an MPEG audio frame (not an AAC one). unknown when none does, as for an ID3 tag,
    which may stand before MP3 or FLAC. */
Container identifyContainer (const juce::MemoryBlock& firstBytes);

/** The container that a file name's extension suggests, for files whose
    first bytes announce none (a FLAC behind an ID3 tag, say). */
Container containerForExtension (const juce::File& file);

juce::String containerName (Container container);

/** What the first bytes look like, for a message about a file that no
    reader takes: a known format by name ("an MP3 file"), or the bytes
    themselves in hex and as text. */
juce::String describeLeadingBytes (const juce::MemoryBlock& firstBytes);

/** How to turn a file that no reader takes into one that tarv-render
    reads: the ffmpeg command that writes it as a 32-bit float WAV beside
    it, which keeps every bit of what it decodes. */
juce::String conversionAdvice (const juce::File& file);

} // namespace tarv::render
