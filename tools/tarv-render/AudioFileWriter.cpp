#include "AudioFileWriter.h"

#include "RenderError.h"

#include <cmath>

namespace tarv::render
{

namespace
{
std::unique_ptr<juce::AudioFormat> writableFormatFor (const juce::File& target)
{
    const auto extension = target.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aif" || extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    return nullptr;
}

juce::String rateList (const juce::Array<int>& rates)
{
    juce::StringArray texts;
    for (int rate : rates)
        texts.add (juce::String (rate));
    return texts.joinIntoString (", ");
}

int nearestRate (const juce::Array<int>& rates, double sampleRate)
{
    int nearest = rates.getFirst();
    for (int rate : rates)
        if (std::abs (rate - sampleRate) < std::abs (nearest - sampleRate))
            nearest = rate;
    return nearest;
}

/** AIFF keeps its sizes in 32 bits; JUCE's writer stops just short of 4 GB.
    WAV turns into RF64 past 4 GB and FLAC counts in 36 bits, so only AIFF
    has a length it cannot hold. */
constexpr juce::int64 aiffMaxDataBytes = 0xfff00000;
} // namespace

juce::String OutputFormat::describe() const
{
    return formatName + ", " + juce::String (bitsPerSample) + "-bit" + (floatingPoint ? " float" : "");
}

OutputFormat chooseOutputFormat (const juce::File& target, int requestedBits)
{
    const auto format = writableFormatFor (target);
    if (format == nullptr)
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": unknown output format \""
                           + target.getFileExtension() + "\"; use .wav, .aiff or .flac");

    OutputFormat result;
    result.formatName = format->getFormatName();
    const bool isWav = dynamic_cast<juce::WavAudioFormat*> (format.get()) != nullptr;
    result.bitsPerSample = requestedBits != 0 ? requestedBits : (isWav ? 32 : 24);
    result.floatingPoint = isWav && result.bitsPerSample == 32;

    if (! format->getPossibleBitDepths().contains (result.bitsPerSample)
        || (result.bitsPerSample != 16 && result.bitsPerSample != 24 && result.bitsPerSample != 32))
    {
        juce::StringArray depths;
        for (int bits : format->getPossibleBitDepths())
            if (bits == 16 || bits == 24 || bits == 32)
                depths.add (juce::String (bits));
        throw RenderError ("cannot write " + juce::String (result.bitsPerSample) + "-bit " + result.formatName + " \""
                           + target.getFullPathName() + "\"; it takes --bits " + depths.joinIntoString (" or "));
    }

    checkCanWrite (target);
    return result;
}

AudioFileWriter::AudioFileWriter (const juce::File& destination, const OutputFormat& outputFormat, int numChannels,
                                  double sampleRate, std::optional<juce::int64> expectedLength)
    : target (destination),
      file (destination)
{
    const auto format = writableFormatFor (target);
    jassert (format != nullptr);

    const bool isAiff = dynamic_cast<juce::AiffAudioFormat*> (format.get()) != nullptr;
    const auto bytesPerFrame = numChannels * outputFormat.bitsPerSample / 8;
    if (isAiff && expectedLength.has_value() && *expectedLength * bytesPerFrame >= aiffMaxDataBytes)
        throw RenderError ("cannot write AIFF \"" + target.getFullPathName()
                           + "\": " + juce::String (static_cast<double> (*expectedLength) / sampleRate / 3600.0, 1)
                           + " hours of audio do not fit in AIFF's 4 GB; write a .wav (it becomes RF64) or a .flac");

    auto stream = file.lendStream();
    writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                           outputFormat.bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        const auto prefix = "cannot write " + outputFormat.formatName + " \"" + target.getFullPathName() + "\" at "
                            + juce::String (sampleRate) + " Hz";
        const auto rates = format->getPossibleSampleRates();
        if (! rates.contains (static_cast<int> (sampleRate)) || static_cast<int> (sampleRate) != sampleRate)
            throw RenderError (prefix + ": that format takes " + rateList (rates)
                               + " Hz; write a .wav instead, or resample the input first, for example: sox IN -r "
                               + juce::String (nearestRate (rates, sampleRate)) + " OUT");
        throw RenderError (prefix + ": its encoder does not take " + juce::String (numChannels) + " channels of "
                           + outputFormat.describe());
    }
    stream.release(); // the writer owns it now
}

void AudioFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": encoding failed or the disk is full");
}

void AudioFileWriter::finish()
{
    writer.reset(); // completes the header
    file.commit();
}

} // namespace tarv::render
