/*
 * Matches a file's leading bytes against fixed signatures, and words the messages for input that
 * cannot be opened. identifyContainer and containerForExtension choose a Container; openInputFile
 * asks the first, and the second when the bytes give unknown. On failure it joins
 * describeLeadingBytes and conversionAdvice into one error text. The functions keep no state, and
 * the byte tests check the block's size first, so a short or empty block simply fails to match.
 */
#include "FileSignature.h"

namespace tarv::render
{

namespace
{
// The length comes from strlen, so a signature passed here must not contain a zero byte: the
// comparison would stop short of it. "WAVE" at offset 8 needs a block of at least 12 bytes.
bool hasAt (const juce::MemoryBlock& bytes, size_t offset, const char* text)
{
    const auto length = std::strlen (text);
    return bytes.getSize() >= offset + length && std::memcmp (bytes.begin() + offset, text, length) == 0;
}

/** An MPEG audio frame header: 11 bits of sync, then a layer other than
    the 00 that marks AAC's ADTS frames. */
bool startsWithMpegFrame (const juce::MemoryBlock& bytes)
{
    const auto* data = reinterpret_cast<const juce::uint8*> (bytes.getData());
    // For ff fb, fb & e0 is e0 and fb & 06 is 02, so it matches; ff f1 has layer bits 00 and is
    // left to startsWithAdtsFrame.
    return bytes.getSize() >= 2 && data[0] == 0xff && (data[1] & 0xe0) == 0xe0 && (data[1] & 0x06) != 0;
}

/** An ADTS frame header, as raw AAC streams (.aac) start: 12 bits of sync
    and layer 00. */
bool startsWithAdtsFrame (const juce::MemoryBlock& bytes)
{
    const auto* data = reinterpret_cast<const juce::uint8*> (bytes.getData());
    // The mask f6 skips the MPEG version bit and the checksum bit, so f0, f1, f8 and f9 all pass
    // as the second byte.
    return bytes.getSize() >= 2 && data[0] == 0xff && (data[1] & 0xf6) == 0xf0;
}

/** Signatures of formats that tarv-render does not read but that users
    have, so the message can say what the file is instead of showing bytes. */
juce::String knownOtherFormat (const juce::MemoryBlock& bytes)
{
    if (hasAt (bytes, 0, "ID3") || startsWithMpegFrame (bytes))
        return "an MP3 file";
    if (startsWithAdtsFrame (bytes))
        return "an AAC file (ADTS)";
    // An Ogg page header with a single segment takes 28 bytes, so the codec's own marker starts
    // there. This test reads up to byte 36, which signatureLength must cover.
    if (hasAt (bytes, 0, "OggS") && hasAt (bytes, 28, "OpusHead"))
        return "an Ogg Opus file";
    // The literal is split because a hex escape would take the F of FLAC as another digit.
    if (hasAt (bytes, 0, "OggS")
        && hasAt (bytes, 28,
                  "\x7f"
                  "FLAC"))
        return "an Ogg FLAC file";
    // The first four bytes hold the box size, which varies.
    if (hasAt (bytes, 4, "ftyp"))
        return "an MP4 or M4A file";
    if (hasAt (bytes, 0, "\x1a\x45\xdf\xa3"))
        return "a Matroska or WebM file";
    if (hasAt (bytes, 0, "caff"))
        return "a Core Audio file";
    if (hasAt (bytes, 0, "wvpk"))
        return "a WavPack file";
    if (hasAt (bytes, 0, "\x30\x26\xb2\x75\x8e\x66\xcf\x11"))
        return "a WMA file (ASF)";
    if (hasAt (bytes, 0, "\x0b\x77"))
        return "an AC-3 file";
    if (hasAt (bytes, 0, "MAC "))
        return "a Monkey's Audio file";
    return {};
}

// count must not exceed the block's size, since the loop does not check. The bytes 49 44 33 04
// give 49 44 33 04 ("ID3.").
juce::String hexAndText (const juce::MemoryBlock& bytes, size_t count)
{
    juce::StringArray hex;
    juce::String text;
    for (size_t i = 0; i < count; ++i)
    {
        const auto byte = static_cast<juce::uint8> (bytes[i]);
        hex.add (juce::String::toHexString (byte).paddedLeft ('0', 2));
        text += (byte >= 0x20 && byte < 0x7f) ? juce::String::charToString (static_cast<juce::juce_wchar> (byte))
                                              : juce::String (".");
    }
    return hex.joinIntoString (" ") + " (\"" + text + "\")";
}
} // namespace

Container identifyContainer (const juce::MemoryBlock& bytes)
{
    // Bytes 4 to 7 hold a size and are not compared.
    if ((hasAt (bytes, 0, "RIFF") || hasAt (bytes, 0, "RF64")) && hasAt (bytes, 8, "WAVE"))
        return Container::wav;
    if (hasAt (bytes, 0, "FORM") && (hasAt (bytes, 8, "AIFF") || hasAt (bytes, 8, "AIFC")))
        return Container::aiff;
    if (hasAt (bytes, 0, "fLaC"))
        return Container::flac;
    if (hasAt (bytes, 0, "OggS"))
        return Container::ogg;
    if (startsWithMpegFrame (bytes))
        return Container::mpeg;
    return Container::unknown;
}

// In openInputFile only flac changes the route; the other results, unknown included, go to
// libsndfile.
Container containerForExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav" || extension == ".wave" || extension == ".bwf")
        return Container::wav;
    if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        return Container::aiff;
    if (extension == ".flac")
        return Container::flac;
    if (extension == ".ogg" || extension == ".oga" || extension == ".opus")
        return Container::ogg;
    if (extension == ".mp3")
        return Container::mpeg;
    return Container::unknown;
}

juce::String containerName (Container container)
{
    // Without a default label, compilers that check switches can warn about an enumerator added
    // later.
    switch (container)
    {
        case Container::wav: return "WAV";
        case Container::aiff: return "AIFF";
        case Container::flac: return "FLAC";
        case Container::ogg: return "Ogg";
        case Container::mpeg: return "MP3";
        case Container::unknown: break;
    }
    return "unknown";
}

juce::String describeLeadingBytes (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() == 0)
        return "it is empty";
    // Eight bytes at most are shown, but knownOtherFormat gets the whole block because its Ogg
    // tests look further in.
    const auto shown = hexAndText (bytes, std::min<size_t> (bytes.getSize(), 8));
    const auto known = knownOtherFormat (bytes);
    return "it starts with " + shown + (known.isNotEmpty() ? ", which looks like " + known : juce::String());
}

juce::String conversionAdvice (const juce::File& file)
{
    // ffmpeg cannot write over its own input, so take.wav becomes take-pcm.wav, while take.flac
    // becomes take.wav.
    const auto wav = file.getFileNameWithoutExtension() + (file.hasFileExtension ("wav") ? "-pcm.wav" : ".wav");
    return "convert it to WAV first, for example: ffmpeg -i \"" + file.getFileName() + "\" -c:a pcm_f32le \"" + wav
           + "\"";
}

} // namespace tarv::render
