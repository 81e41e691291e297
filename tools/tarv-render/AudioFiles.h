#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarv::render
{

struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a whole WAV, AIFF, FLAC or Ogg Vorbis file (mono or stereo) into
    memory. Throws RenderError naming the file when it is missing,
    unreadable, too long, or has another channel count. */
AudioFileContents readAudioFile (const juce::File& file);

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

/** Encodes in memory and writes atomically (see writeFileAtomically). */
void writeAudioFile (const juce::File& target, const OutputFormat& format, const juce::AudioBuffer<float>& samples,
                     double sampleRate);

} // namespace tarv::render
