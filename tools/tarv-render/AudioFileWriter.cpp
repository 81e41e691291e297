#include "AudioFileWriter.h"

#include "RenderError.h"
#include "SoundFile.h"

#include <cmath>
#include <limits>

namespace tarv::render
{

namespace
{
struct WritableFormat
{
    const char* name;
    int container;
    int defaultBits;
    std::initializer_list<int> bitDepths;
};

const WritableFormat* writableFormatFor (const juce::File& target)
{
    static const WritableFormat wav { "WAV file", SF_FORMAT_WAV, 32, { 16, 24, 32 } };
    static const WritableFormat aiff { "AIFF file", SF_FORMAT_AIFF, 24, { 16, 24 } };
    static const WritableFormat flac { "FLAC file", SF_FORMAT_FLAC, 24, { 16, 24 } };
    const auto extension = target.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return &wav;
    if (extension == ".aif" || extension == ".aiff")
        return &aiff;
    if (extension == ".flac")
        return &flac;
    return nullptr;
}

int subtypeFor (const OutputFormat& format)
{
    if (format.floatingPoint)
        return SF_FORMAT_FLOAT;
    switch (format.bitsPerSample)
    {
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        default: return SF_FORMAT_PCM_32;
    }
}

/** The rates that the suggestion to resample picks from. */
constexpr int commonRates[] { 8000,  11025, 16000,  22050,  32000,  44100, 48000,
                              88200, 96000, 176400, 192000, 352800, 384000 };

/** AIFF keeps its sizes in 32 bits, and so does a WAV that is not RF64;
    both stop a little short of 4 GB to leave room for the header. */
constexpr juce::int64 maxDataBytesIn32Bits = 0xfff00000;

/** Opens an encoder for format on file; null when libsndfile refuses. */
SoundFileHandle openEncoder (VirtualFile& file, int container, int subtype, int numChannels, int sampleRate)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = numChannels;
    info.format = container | subtype;
    SoundFileHandle handle (sf_open_virtual (&virtualIoCallbacks(), SFM_WRITE, &info, &file));
    if (handle == nullptr)
        return nullptr;
    // A PEAK chunk holds the time of writing, and the same render should
    // give the same bytes.
    if (subtype == SF_FORMAT_FLOAT)
        sf_command (handle.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (container == SF_FORMAT_RF64)
        sf_command (handle.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return handle;
}

/** Whether libsndfile's encoder takes this format: some (FLAC's) check their
    settings only when the first frame arrives, so one frame of silence is
    encoded into memory. */
bool encoderTakes (int container, int subtype, int numChannels, int sampleRate)
{
    if (sampleRate <= 0)
        return false;
    MemoryVirtualFile scratch;
    auto handle = openEncoder (scratch, container, subtype, numChannels, sampleRate);
    if (handle == nullptr)
        return false;
    const std::vector<int> silence (static_cast<size_t> (numChannels), 0);
    const bool wrote =
        sf_writef_int (handle.get(), silence.data(), 1) == 1 && sf_error (handle.get()) == SF_ERR_NO_ERROR;
    return sf_close (handle.release()) == 0 && wrote;
}

/** As JUCE's writers turn a float sample into an integer one: rounded to
    32 bits (half to even, as the FPU rounds), full scale at +-1. */
int toFixed (float sample)
{
    const double value = sample;
    if (value <= -1.0)
        return std::numeric_limits<int>::min();
    if (value >= 1.0)
        return std::numeric_limits<int>::max();
    return juce::roundToInt (std::numeric_limits<int>::max() * value);
}

/** The ReplacingFile as libsndfile's virtual file. */
class ReplacingVirtualFile final : public VirtualFile
{
public:
    explicit ReplacingVirtualFile (ReplacingFile& destination) : file (destination) {}

    juce::int64 length() override { return file.getLength(); }
    juce::int64 seek (juce::int64 offset, int whence) override { return file.seek (offset, whence); }
    juce::int64 read (void* data, juce::int64 numBytes) override
    {
        return file.read (data, static_cast<std::size_t> (numBytes));
    }
    juce::int64 write (const void* data, juce::int64 numBytes) override
    {
        return file.write (data, static_cast<std::size_t> (numBytes)) ? numBytes : 0;
    }
    juce::int64 tell() override { return file.getPosition(); }

private:
    ReplacingFile& file;
};
} // namespace

struct AudioFileWriter::Encoder
{
    explicit Encoder (ReplacingFile& destination) : virtualFile (destination) {}

    ReplacingVirtualFile virtualFile;
    SoundFileHandle handle;
    std::optional<juce::int64> maxFrames; // a WAV that will not turn into RF64
    juce::int64 framesWritten = 0;
};

juce::String OutputFormat::describe() const
{
    return formatName + ", " + juce::String (bitsPerSample) + "-bit" + (floatingPoint ? " float" : "");
}

OutputFormat chooseOutputFormat (const juce::File& target, int requestedBits)
{
    const auto* format = writableFormatFor (target);
    if (format == nullptr)
        throw RenderError ("cannot write \"" + target.getFullPathName() + "\": unknown output format \""
                           + target.getFileExtension() + "\"; use .wav, .aiff or .flac");

    OutputFormat result;
    result.formatName = format->name;
    result.container = format->container;
    result.bitsPerSample = requestedBits != 0 ? requestedBits : format->defaultBits;
    result.floatingPoint = format->container == SF_FORMAT_WAV && result.bitsPerSample == 32;

    if (std::find (format->bitDepths.begin(), format->bitDepths.end(), result.bitsPerSample) == format->bitDepths.end())
    {
        juce::StringArray depths;
        for (int bits : format->bitDepths)
            depths.add (juce::String (bits));
        throw RenderError ("cannot write " + juce::String (result.bitsPerSample) + "-bit " + result.formatName + " \""
                           + target.getFullPathName() + "\"; it takes --bits " + depths.joinIntoString (" or "));
    }

    checkCanWrite (target);
    return result;
}

AudioFileWriter::AudioFileWriter (const juce::File& destination, const OutputFormat& outputFormat, int channels,
                                  double sampleRate, std::optional<juce::int64> lengthBound)
    : target (destination),
      format (outputFormat),
      numChannels (channels),
      file (destination)
{
    const auto bytesPerFrame = static_cast<juce::int64> (numChannels * format.bitsPerSample / 8);
    const bool fitsIn32Bits = lengthBound.has_value() && *lengthBound * bytesPerFrame < maxDataBytesIn32Bits;
    if (format.container == SF_FORMAT_AIFF && lengthBound.has_value() && ! fitsIn32Bits)
        fail (juce::String (static_cast<double> (*lengthBound) / sampleRate / 3600.0, 1)
              + " hours of audio do not fit in AIFF's 4 GB; write a .wav (it becomes RF64) or a .flac");

    const int rate = static_cast<int> (sampleRate);
    const int subtype = subtypeFor (format);
    if (rate != sampleRate || ! encoderTakes (format.container, subtype, numChannels, rate))
    {
        const auto at = " at " + juce::String (sampleRate) + " Hz";
        if (! encoderTakes (format.container, subtype, numChannels, 48000))
            fail ("its encoder does not take " + juce::String (numChannels) + " channels of " + format.describe());
        juce::StringArray taken;
        int nearest = 48000;
        for (int candidate : commonRates)
        {
            if (! encoderTakes (format.container, subtype, numChannels, candidate))
                continue;
            taken.add (juce::String (candidate));
            if (std::abs (candidate - sampleRate) < std::abs (nearest - sampleRate))
                nearest = candidate;
        }
        throw RenderError (
            "cannot write " + format.formatName + " \"" + target.getFullPathName() + "\"" + at
            + ": its encoder does not take that rate (it takes " + taken.joinIntoString (", ")
            + " Hz and others); write a .wav instead, or resample the input first, for example: sox IN -r "
            + juce::String (nearest) + " OUT");
    }

    // A WAV whose length is not known to fit in 32 bits starts as one that
    // turns into RF64 if it passes 4 GB; libsndfile then writes it as RIFF
    // with a JUNK chunk that makes room for the 64-bit sizes.
    // A float WAV gets the extensible form of "fmt ", whose extended part
    // sox and ffmpeg expect for any sample format but integer PCM (RF64's
    // "fmt " is always of that form).
    const bool wav = format.container == SF_FORMAT_WAV;
    const int container = wav && ! fitsIn32Bits               ? SF_FORMAT_RF64
                          : wav && subtype == SF_FORMAT_FLOAT ? SF_FORMAT_WAVEX
                                                              : format.container;
    encoder = std::make_unique<Encoder> (file);
    encoder->handle = openEncoder (encoder->virtualFile, container, subtype, numChannels, rate);
    if (encoder->handle == nullptr)
    {
        file.checkWrites();
        fail (sf_strerror (nullptr));
    }
    if (wav && fitsIn32Bits)
        encoder->maxFrames = maxDataBytesIn32Bits / bytesPerFrame;
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::fail (const juce::String& reason) const
{
    throw RenderError ("cannot write " + format.formatName + " \"" + target.getFullPathName() + "\": " + reason);
}

void AudioFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (numSamples <= 0)
        return;
    if (encoder->maxFrames.has_value() && encoder->framesWritten + numSamples > *encoder->maxFrames)
        fail ("the input holds more audio than its header said, more than a WAV without RF64 can take");

    const auto count = static_cast<size_t> (numSamples * numChannels);
    sf_count_t written = 0;
    if (format.floatingPoint)
    {
        interleavedFloats.resize (count);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* samples = block.getReadPointer (channel);
            for (int i = 0; i < numSamples; ++i)
                interleavedFloats[static_cast<size_t> (i * numChannels + channel)] = samples[i];
        }
        written = sf_writef_float (encoder->handle.get(), interleavedFloats.data(), numSamples);
    }
    else
    {
        interleavedInts.resize (count);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const float* samples = block.getReadPointer (channel);
            for (int i = 0; i < numSamples; ++i)
                interleavedInts[static_cast<size_t> (i * numChannels + channel)] = toFixed (samples[i]);
        }
        written = sf_writef_int (encoder->handle.get(), interleavedInts.data(), numSamples);
    }
    encoder->framesWritten += written;

    file.checkWrites();
    if (written != numSamples)
        fail ("encoding failed: " + juce::String (sf_strerror (encoder->handle.get())));
}

void AudioFileWriter::finish()
{
    // Closing completes the header; the file then says whether every byte
    // of it arrived.
    const int closed = sf_close (encoder->handle.release());
    file.checkWrites();
    if (closed != 0)
        fail ("completing the file failed: " + juce::String (sf_error_number (closed)));
    file.commit();
}

} // namespace tarv::render
