#include "FileSignature.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

juce::MemoryBlock bytesOf (const char* text, size_t length) { return juce::MemoryBlock (text, length); }

TEST (FileSignature, FirstBytesNameTheContainer)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Container expected;
    };
    const Case cases[] {
        { "RIFF WAVE", bytesOf ("RIFF\xff\xff\xff\xffWAVEfmt ", 16), Container::wav },
        { "RF64 WAVE", bytesOf ("RF64\xff\xff\xff\xffWAVEds64", 16), Container::wav },
        { "FORM AIFF", bytesOf ("FORM\0\0\0\0AIFFCOMM", 16), Container::aiff },
        { "FORM AIFC", bytesOf ("FORM\0\0\0\0AIFCFVER", 16), Container::aiff },
        { "fLaC", bytesOf ("fLaC\0\0\0\x22", 8), Container::flac },
        { "OggS", bytesOf ("OggS\0\x02", 6), Container::ogg },
        { "RIFF that is not WAVE", bytesOf ("RIFF\0\0\0\0AVI LIST", 16), Container::unknown },
        { "FORM that is not AIFF", bytesOf ("FORM\0\0\0\08SVXVHDR", 16), Container::unknown },
        { "MPEG audio frame", bytesOf ("\xff\xfb\x90\x64", 4), Container::mpeg },
        { "ID3 tag, which may stand before MP3 or FLAC", bytesOf ("ID3\x04\0\0\0\0\0\0", 10), Container::unknown },
        { "too short to tell", bytesOf ("RIF", 3), Container::unknown },
        { "empty", {}, Container::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ (identifyContainer (c.bytes), c.expected) << c.name;
}

TEST (FileSignature, ExtensionsAreTheFallback)
{
    struct Case
    {
        const char* name;
        Container expected;
    };
    const Case cases[] {
        { "a.WAV", Container::wav },   { "a.wave", Container::wav },  { "a.aif", Container::aiff },
        { "a.aifc", Container::aiff }, { "a.flac", Container::flac }, { "a.oga", Container::ogg },
        { "a.mp3", Container::mpeg },  { "a", Container::unknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ (containerForExtension (juce::File ("/tmp").getChildFile (c.name)), c.expected) << c.name;
}

TEST (FileSignature, UnreadableBytesAreDescribedForTheMessage)
{
    struct Case
    {
        juce::MemoryBlock bytes;
        const char* expected;
    };
    const Case cases[] {
        { {}, "it is empty" },
        { bytesOf ("ID3\x04\0\0\0\0\0\0", 10),
          "it starts with 49 44 33 04 00 00 00 00 (\"ID3.....\"), which looks like an MP3 file" },
        { bytesOf ("\xff\xfb\x90\x64", 4), "looks like an MP3 file" },
        { bytesOf ("OggS\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0OpusHead", 36),
          "looks like an Ogg Opus file" },
        { bytesOf ("\0\0\0\x20"
                   "ftypM4A ",
                   12),
          "looks like an MP4 or M4A file" },
        { bytesOf ("hello", 5), "it starts with 68 65 6c 6c 6f (\"hello\")" },
    };
    for (const auto& c : cases)
    {
        const auto description = describeLeadingBytes (c.bytes);
        EXPECT_TRUE (description.contains (c.expected)) << description;
    }
}
} // namespace
