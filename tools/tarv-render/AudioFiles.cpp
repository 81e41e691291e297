/*
 * Loads a whole audio file into a float buffer, settles an output format from a file's extension,
 * and encodes a buffer in that format. chooseOutputFormat has to come before writeAudioFile: it
 * turns away extensions and bit depths that cannot be written, and writeAudioFile then looks the
 * format up again from the same target and relies on finding it. Each of these steps builds its
 * own format manager, so nothing is shared between calls. Failures leave as RenderError with the
 * file's path in the text.
 */
#include "AudioFiles.h"

#include "OutputFile.h"
#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace tarv::render
{

namespace
{
// The result belongs to formats and is valid only while that manager lives. Null means the
// extension is not on the list: ".ogg" gives null although Ogg Vorbis can be read, while ".WAV"
// matches after lower-casing.
juce::AudioFormat* findWritableFormat (juce::AudioFormatManager& formats, const juce::File& target)
{
    const auto extension = target.getFileExtension().toLowerCase();
    for (const char* name : { ".wav", ".aif", ".aiff", ".flac" })
        if (extension == name)
            return formats.findFormatForFileExtension (extension);
    return nullptr;
}
} // namespace

AudioFileContents readAudioFile (const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (! file.existsAsFile())
        throw RenderError ("input \"" + name + "\" does not exist");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw RenderError ("cannot read input \"" + name + "\": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

    const int numChannels = static_cast<int> (reader->numChannels);
    if (numChannels != 1 && numChannels != 2)
        throw RenderError ("input \"" + name + "\" has " + juce::String (numChannels)
                           + " channels; tarv-render takes mono or stereo files");
    // AudioBuffer counts samples in int, so this has to hold before the cast below. At 48 kHz the
    // limit is about 12.4 hours.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw RenderError ("input \"" + name + "\" is too long to render in one piece");
    // The negated comparison refuses NaN along with zero and negative rates.
    if (! (reader->sampleRate > 0.0))
        throw RenderError ("input \"" + name + "\" has no valid sample rate");

    AudioFileContents contents;
    contents.sampleRate = reader->sampleRate;
    const int length = static_cast<int> (reader->lengthInSamples);
    contents.samples.setSize (numChannels, length);
    if (! reader->read (&contents.samples, 0, length, 0, true, true))
        throw RenderError ("cannot read input \"" + name + "\": the audio data is damaged");
    return contents;
}

juce::String OutputFormat::describe() const
{
    return formatName + ", " + juce::String (bitsPerSample) + "-bit" + (floatingPoint ? " float" : "");
}

OutputFormat chooseOutputFormat (const juce::File& target, int requestedBits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = findWritableFormat (formats, target);
    if (format == nullptr)
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": unknown output format \""
                           + target.getFileExtension() + "\"; use .wav, .aiff or .flac");

    OutputFormat result;
    result.formatName = format->getFormatName();
    const bool isWav = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
    // A request of 0 gives a WAV 32 bits and float samples, and the other formats 24 bits and
    // integers. A WAV at 16 or 24 bits holds integers too.
    result.bitsPerSample = requestedBits != 0 ? requestedBits : (isWav ? 32 : 24);
    result.floatingPoint = isWav && result.bitsPerSample == 32;

    // The second test drops depths that a format offers but this tool does not, such as 8-bit WAV.
    // The loop below filters the list in the message the same way.
    if (! format->getPossibleBitDepths().contains (result.bitsPerSample)
        || (result.bitsPerSample != 16 && result.bitsPerSample != 24 && result.bitsPerSample != 32))
    {
        juce::StringArray depths;
        for (int bits : format->getPossibleBitDepths())
            if (bits == 16 || bits == 24 || bits == 32)
                depths.add (juce::String (bits));
        throw RenderError ("cannot write " + juce::String (result.bitsPerSample) + "-bit " + result.formatName
                           + " \"" + target.getFullPathName() + "\"; it takes --bits " + depths.joinIntoString (" or "));
    }

    checkCanWrite (target);
    return result;
}

void writeAudioFile (const juce::File& target, const OutputFormat& outputFormat,
                     const juce::AudioBuffer<float>& samples, double sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = findWritableFormat (formats, target);
    jassert (format != nullptr);

    juce::MemoryBlock encoded;
    // The unique_ptr keeps the stream until a writer exists, because createWriterFor leaves it to
    // the caller when it returns null.
    auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()),
                                 outputFormat.bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": " + outputFormat.formatName
                           + " does not take " + juce::String (samples.getNumChannels()) + " channels at "
                           + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now

    const bool written = writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    writer.reset(); // finishes the header
    if (! written)
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": encoding failed");

    // Reached only after the writer and its stream are destroyed, when encoded is complete, so a
    // failed encoding never gets this far.
    writeFileAtomically (target, encoded);
}

} // namespace tarv::render
