#include "InputFile.h"

#include "FileSignature.h"
#include "FlacInput.h"
#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <utility>

namespace tarv::render
{

namespace
{
/** Passes reads through and counts the bytes that they asked for but did
    not get because the file ended. JUCE's WAV and AIFF readers ask for
    exactly the bytes of the frames they decode and pad a short read with
    silence, so this count says how many of those frames were not there. */
class MissingByteCounter final : public juce::InputStream
{
public:
    explicit MissingByteCounter (std::unique_ptr<juce::InputStream> file) : source (std::move (file)) {}

    juce::int64 takeMissingBytes() { return std::exchange (missing, 0); }

    int read (void* destination, int numBytes) override
    {
        const int got = source->read (destination, numBytes);
        missing += numBytes - std::max (got, 0);
        return got;
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 missing = 0;
};

/** A file read through one of JUCE's readers. For WAV and AIFF (PCM) the
    missing bytes give the true end; Ogg Vorbis takes its length from its
    last page, so what it promises is what it holds. */
class ReaderInput final : public InputFile
{
public:
    ReaderInput (Container kind, std::unique_ptr<juce::AudioFormatReader> juceReader, MissingByteCounter* counter)
        : reader (std::move (juceReader)),
          pcmStream (counter)
    {
        if (pcmStream == nullptr)
        {
            promised = reader->lengthInSamples;
            expected = promised;
            return;
        }

        // A WAV written to a pipe cannot go back to fill in its sizes and
        // leaves them at 0xFFFFFFFF. Such a file has no length of its own: it
        // is read up to the end of the file, past 4 GB too.
        const juce::int64 fileBytes = pcmStream->getTotalLength();
        const juce::int64 holdsAtMost = fileBytes / bytesPerFrame();
        const bool placeholderSize =
            kind == Container::wav && reader->lengthInSamples == juce::int64 { 0xffffffff } / bytesPerFrame();
        if (placeholderSize)
            reader->lengthInSamples = holdsAtMost;
        else
            promised = reader->lengthInSamples;
        if (promised.has_value() && *promised <= holdsAtMost)
            expected = promised;
    }

    int getNumChannels() const override { return static_cast<int> (reader->numChannels); }
    double getSampleRate() const override { return reader->sampleRate; }
    std::optional<juce::int64> getExpectedLength() const override { return expected; }
    std::optional<juce::int64> getPromisedLength() const override { return promised; }

private:
    int readNext (juce::AudioBuffer<float>& block, int numSamples) override
    {
        const int wanted = static_cast<int> (std::min<juce::int64> (numSamples, reader->lengthInSamples - position));
        if (wanted <= 0)
            return 0;
        if (pcmStream != nullptr)
            pcmStream->takeMissingBytes();
        reader->read (&block, 0, wanted, position, true, true);

        int got = wanted;
        if (pcmStream != nullptr)
        {
            // A partly present frame counts as missing.
            const auto missingFrames = (pcmStream->takeMissingBytes() + bytesPerFrame() - 1) / bytesPerFrame();
            got -= static_cast<int> (std::min<juce::int64> (wanted, missingFrames));
        }
        position += got;
        return got;
    }

    juce::int64 bytesPerFrame() const
    {
        return std::max (1, static_cast<int> (reader->numChannels * reader->bitsPerSample / 8));
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    MissingByteCounter* pcmStream; // owned by reader; null for Ogg Vorbis
    std::optional<juce::int64> promised, expected;
    juce::int64 position = 0;
};

std::unique_ptr<juce::AudioFormat> juceFormatFor (Container container)
{
    switch (container)
    {
        case Container::wav: return std::make_unique<juce::WavAudioFormat>();
        case Container::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case Container::oggVorbis: return std::make_unique<juce::OggVorbisAudioFormat>();
        case Container::flac:
        case Container::unknown: break;
    }
    return nullptr;
}

std::unique_ptr<InputFile> openAs (Container container, const juce::File& file)
{
    if (container == Container::flac)
        return openFlacFile (file);

    auto format = juceFormatFor (container);
    if (format == nullptr)
        return nullptr;
    auto fileStream = file.createInputStream();
    if (fileStream == nullptr)
        return nullptr;

    const bool pcm = container != Container::oggVorbis;
    std::unique_ptr<juce::InputStream> stream = std::move (fileStream);
    MissingByteCounter* counter = nullptr;
    if (pcm)
    {
        auto wrapped = std::make_unique<MissingByteCounter> (std::move (stream));
        counter = wrapped.get();
        stream = std::move (wrapped);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
    if (reader == nullptr)
        return nullptr;
    stream.release(); // the reader owns it now
    return std::make_unique<ReaderInput> (container, std::move (reader), counter);
}

juce::MemoryBlock readFirstBytes (const juce::File& file, const juce::String& name)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        throw RenderError ("cannot read input \"" + name + "\": " + stream.getStatus().getErrorMessage());
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, signatureLength);
    return bytes;
}
} // namespace

int InputFile::read (juce::AudioBuffer<float>& block, int numSamples)
{
    if (ended)
        return 0;
    const int count = readNext (block, numSamples);
    framesRead += count;
    ended = count < numSamples;
    return count;
}

bool InputFile::endedEarly() const
{
    const auto promised = getPromisedLength();
    return ended && promised.has_value() && framesRead < *promised;
}

std::unique_ptr<InputFile> openInputFile (const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        throw RenderError ("input \"" + name + "\" is a folder, not an audio file");
    if (! file.existsAsFile())
        throw RenderError ("input \"" + name + "\" does not exist");
    if (! file.hasReadAccess())
        throw RenderError ("input \"" + name + "\" is unreadable: permission denied");

    const auto firstBytes = readFirstBytes (file, name);
    const auto announced = identifyContainer (firstBytes);
    const auto container = announced != Container::unknown ? announced : containerForExtension (file);

    auto input = openAs (container, file);
    if (input == nullptr)
    {
        if (announced != Container::unknown)
            throw RenderError ("cannot read input \"" + name + "\": its first bytes announce "
                               + containerName (announced)
                               + ", but its header is damaged or it holds an encoding that tarv-render does not read; "
                               + describeLeadingBytes (firstBytes));
        throw RenderError ("cannot read input \"" + name + "\": it is not a WAV, AIFF, FLAC or Ogg Vorbis file; "
                           + describeLeadingBytes (firstBytes));
    }

    const int numChannels = input->getNumChannels();
    if (numChannels != 1 && numChannels != 2)
        throw RenderError ("input \"" + name + "\" has " + juce::String (numChannels)
                           + " channels; tarv-render takes mono or stereo files");
    if (! (input->getSampleRate() > 0.0))
        throw RenderError ("input \"" + name + "\" has no valid sample rate");
    return input;
}

} // namespace tarv::render
