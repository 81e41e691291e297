#pragma once

#include "AudioStreams.h"
#include "OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tarv::render
{

/** The sample format an output file gets: 32-bit float for WAV unless asked
    otherwise, 24-bit for AIFF and FLAC, which have no float samples. */
struct OutputFormat
{
    juce::String formatName;
    int bitsPerSample = 32;
    bool floatingPoint = true;

    juce::String describe() const;
};

/** Picks the format from target's extension and checks the bit depth
    (0 = the format's default) and that target can be written. Throws
    RenderError. */
OutputFormat chooseOutputFormat (const juce::File& target, int requestedBits);

/** Encodes the rendered audio into a file block by block, through a
    ReplacingFile. The encoder is made with the writer, before anything is
    rendered, so a channel count, sample rate or bit depth that the format
    cannot take is refused at once, and so is a known length that it cannot
    hold. */
class AudioFileWriter : public AudioSink
{
public:
    /** Throws RenderError. */
    AudioFileWriter (const juce::File& target, const OutputFormat& format, int numChannels, double sampleRate,
                     std::optional<juce::int64> expectedLength);

    /** Throws RenderError when the encoder or the disk fails. */
    void write (const juce::AudioBuffer<float>& block, int numSamples) override;

    /** Completes the file and renames it into place. Throws RenderError. */
    void finish();

private:
    juce::File target;
    ReplacingFile file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

} // namespace tarv::render
