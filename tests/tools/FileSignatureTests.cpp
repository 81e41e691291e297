/*
 * Checks, with tables of byte strings and file names, how audio input is recognised and how a
 * refusal is worded. Leading bytes name a container, the extension gives a second answer, and the
 * text functions say what the bytes resemble and which ffmpeg command converts the file. The tests
 * share only a byte helper, so they can run in any order, and none of them creates a file. Each
 * loop uses EXPECT, so a failing row does not hide the rows after it.
 */
#include "FileSignature.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

// The length is passed because the test data holds zero bytes: a length taken by strlen would end
// "FORM\0\0\0\0AIFF" after four bytes. It must not exceed the literal.
juce::MemoryBlock bytesOf (const char* text, size_t length) { return juce::MemoryBlock (text, length); }

TEST (FileSignature, FirstBytesNameTheContainer)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Container expected;
    };
    // RIFF and FORM are generic wrappers, so the type at byte 8 has to decide. For MPEG audio the
    // layer bits (mask 0x06) of the second byte decide: 0xfb gives 2 and 0xf4 gives 4, both valid
    // layers, while 0xf1 gives 0, which marks ADTS.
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
        { "MPEG-2 layer II frame", bytesOf ("\xff\xf4\x90\x64", 4), Container::mpeg },
        { "AAC ADTS frame, which shares MPEG's sync", bytesOf ("\xff\xf1\x4c\x80", 4), Container::unknown },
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
    // The upper-case row pins that case is ignored; a name without an extension gives unknown.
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
    // The ID3 row pins the dump's limit: eight of its ten bytes appear, with unprintable ones as
    // dots. The "ftyp" literal is split because \x20 would otherwise take the f as a further hex
    // digit.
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
        { bytesOf ("\xff\xf1\x4c\x80\x27\xff", 6), "looks like an AAC file (ADTS)" },
        { bytesOf ("\x1a\x45\xdf\xa3\x9f\x42", 6), "looks like a Matroska or WebM file" },
        { bytesOf ("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9", 10), "looks like a WMA file (ASF)" },
        { bytesOf ("\x0b\x77\x0f\xe7", 4), "looks like an AC-3 file" },
        { bytesOf ("MAC \x96\x0f", 6), "looks like a Monkey's Audio file" },
        { bytesOf ("hello", 5), "it starts with 68 65 6c 6c 6f (\"hello\")" },
    };
    for (const auto& c : cases)
    {
        const auto description = describeLeadingBytes (c.bytes);
        // Only a fragment has to match, so most rows leave the hex dump unchecked.
        EXPECT_TRUE (description.contains (c.expected)) << description;
    }
}

// Every refusal ends in the command that converts the file, to a name
// that does not overwrite it.
TEST (FileSignature, ConversionAdviceGivesTheFfmpegCommand)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // A .wav input gets "-pcm" added, since swapping its extension would name the input itself.
    // The name with a space shows why both names are quoted.
    const Case cases[] {
        { "clip.m4a", "convert it to WAV first, for example: ffmpeg -i \"clip.m4a\" -c:a pcm_f32le \"clip.wav\"" },
        { "take 2.webm", "ffmpeg -i \"take 2.webm\" -c:a pcm_f32le \"take 2.wav\"" },
        { "odd.wav", "ffmpeg -i \"odd.wav\" -c:a pcm_f32le \"odd-pcm.wav\"" },
        { "noextension", "ffmpeg -i \"noextension\" -c:a pcm_f32le \"noextension.wav\"" },
    };
    for (const auto& c : cases)
    {
        const auto advice = conversionAdvice (juce::File ("/tmp").getChildFile (c.name));
        EXPECT_TRUE (advice.contains (c.expected)) << c.name << ": " << advice;
    }
}
} // namespace
