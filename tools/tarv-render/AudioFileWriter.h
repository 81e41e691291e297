#pragma once

#include "AudioStreams.h"
#include "OutputFile.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarv::render
{

/** The sample format an output file gets: 32-bit float for WAV unless asked
    otherwise, 24-bit for AIFF and FLAC, which have no float samples. */
struct OutputFormat
{
    juce::String formatName; // "WAV file", "AIFF file", "FLAC file"
    int container = 0;       // libsndfile's major format
    int bitsPerSample = 32;
    bool floatingPoint = true;

    juce::String describe() const;
};

/** Picks the format from target's extension and checks the bit depth
    (0 = the format's default) and that target can be written. Throws
    RenderError. */
OutputFormat chooseOutputFormat (const juce::File& target, int requestedBits);

/** Encodes the rendered audio into a file block by block with libsndfile,
    through a ReplacingFile. Before anything is rendered the encoder is
    tried on a frame of silence, so a channel count, sample rate or bit depth
    that the format cannot take is refused at once, and so is a known length
    that it cannot hold. Integer samples are made from the floats exactly as
    JUCE's writers made them (rounded at 32 bits, then shifted down), so
    the output's bits do not depend on the library. */
class AudioFileWriter : public AudioSink
{
public:
    /** lengthBound: at most this many frames will be written, when known;
        a WAV that might pass 4 GB is started as one that turns into RF64.
        Throws RenderError. */
    AudioFileWriter (const juce::File& target, const OutputFormat& format, int numChannels, double sampleRate,
                     std::optional<juce::int64> lengthBound);
    ~AudioFileWriter() override;

    /** Throws RenderError when the encoder or the disk fails. */
    void write (const juce::AudioBuffer<float>& block, int numSamples) override;

    /** Completes the file and renames it into place. Throws RenderError. */
    void finish();

private:
    struct Encoder;

    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File target;
    OutputFormat format;
    int numChannels;
    ReplacingFile file;
    std::unique_ptr<Encoder> encoder;
    std::vector<float> interleavedFloats;
    std::vector<int> interleavedInts;
};

} // namespace tarv::render
