#include "InputFile.h"

#include "DeclaredLength.h"
#include "FileSignature.h"
#include "FlacInput.h"
#include "RenderError.h"
#include "SoundFile.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::render
{

namespace
{
/** Bytes per frame of the codecs whose frames all have one size; 0 for
    the others (ADPCM, compressed codecs). */
int bytesPerSampleOf (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

/** A file read by libsndfile. For WAV and AIFF the header's own length is
    read apart (see DeclaredLength), since libsndfile keeps to the bytes
    that are there; compressed formats hold what they promise. */
class SoundFileInput final : public InputFile
{
public:
    SoundFileInput (std::unique_ptr<FileDescriptor> descriptor, SoundFileHandle soundFile, const SF_INFO& soundInfo,
                    std::optional<juce::int64> promisedFrames, std::optional<juce::int64> bound)
        : fd (std::move (descriptor)),
          handle (std::move (soundFile)),
          info (soundInfo),
          promised (promisedFrames),
          lengthBound (bound)
    {
    }

    int getNumChannels() const override { return info.channels; }
    double getSampleRate() const override { return info.samplerate; }
    std::optional<juce::int64> getExpectedLength() const override
    {
        return promised.has_value() && lengthBound.has_value() ? std::min (*promised, *lengthBound) : lengthBound;
    }
    std::optional<juce::int64> getPromisedLength() const override { return promised; }
    std::optional<juce::int64> getLengthBound() const override { return lengthBound; }
    juce::String describeFormat() const override
    {
        const auto name = [] (int format)
        {
            SF_FORMAT_INFO formatInfo {};
            formatInfo.format = format;
            return sf_command (nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof (formatInfo)) == 0
                       ? juce::String (formatInfo.name)
                       : juce::String::toHexString (format);
        };
        return name (info.format & SF_FORMAT_TYPEMASK) + ", " + name (info.format & SF_FORMAT_SUBMASK);
    }

private:
    int readNext (juce::AudioBuffer<float>& block, int numSamples) override
    {
        const auto wanted =
            lengthBound.has_value() ? std::min<juce::int64> (numSamples, *lengthBound - position) : numSamples;
        if (wanted <= 0)
            return 0;
        interleaved.resize (static_cast<size_t> (wanted * info.channels));
        const auto got =
            static_cast<int> (std::max<sf_count_t> (0, sf_readf_float (handle.get(), interleaved.data(), wanted)));
        for (int channel = 0; channel < info.channels; ++channel)
        {
            float* samples = block.getWritePointer (channel);
            for (int i = 0; i < got; ++i)
                samples[i] = interleaved[static_cast<size_t> (i * info.channels + channel)];
        }
        position += got;
        return got;
    }

    std::unique_ptr<FileDescriptor> fd; // outlives the handle that reads it
    SoundFileHandle handle;
    SF_INFO info;
    std::optional<juce::int64> promised, lengthBound;
    juce::int64 position = 0;
    std::vector<float> interleaved;
};

/** Opens descriptor (at its start) with libsndfile; null when it refuses,
    with its reason in reason. */
SoundFileHandle openWithLibsndfile (int descriptor, SF_INFO& info, juce::String& reason)
{
    SoundFileHandle handle (sf_open_fd (descriptor, SFM_READ, &info, SF_FALSE));
    if (handle == nullptr)
        reason = sf_strerror (nullptr);
    return handle;
}

std::unique_ptr<InputFile> openSoundFile (std::unique_ptr<FileDescriptor> fd, bool pipe, juce::int64 fileSize,
                                          juce::String& reason)
{
    SF_INFO info {};
    auto handle = openWithLibsndfile (fd->get(), info, reason);
    if (handle == nullptr)
        return nullptr;
    if (pipe)
        return std::make_unique<SoundFileInput> (std::move (fd), std::move (handle), info, std::nullopt, std::nullopt);

    const int bytesPerFrame = bytesPerSampleOf (info.format) * info.channels;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool riff = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    const bool aiff = major == SF_FORMAT_AIFF;
    std::optional<juce::int64> promised, bound;
    if ((riff || aiff) && bytesPerFrame > 0 && info.channels > 0)
    {
        const auto declared = readDeclaredLength (fd->get(), riff ? Container::wav : Container::aiff, fileSize);
        if (declared.frames.has_value())
            promised = declared.frames;
        else if (declared.dataBytes.has_value())
            promised = *declared.dataBytes / bytesPerFrame;
        bound = info.frames;

        // libsndfile stops a streamed WAV at 4 GB, its placeholder size. Read
        // as raw samples from the start of its data, such a file goes on to
        // its end.
        const auto dataBytes = fileSize - declared.dataOffset;
        if (declared.streamed && declared.dataOffset > 0 && dataBytes > juce::int64 { 0xffffffff })
        {
            handle.reset();
            SF_INFO raw {};
            raw.samplerate = info.samplerate;
            raw.channels = info.channels;
            raw.format = SF_FORMAT_RAW | (info.format & SF_FORMAT_SUBMASK) | SF_ENDIAN_LITTLE;
            ::lseek (fd->get(), 0, SEEK_SET);
            handle = openWithLibsndfile (fd->get(), raw, reason);
            if (handle == nullptr)
                return nullptr;
            sf_count_t offset = declared.dataOffset;
            // The offset counts from the next seek on.
            if (sf_command (handle.get(), SFC_SET_RAW_START_OFFSET, &offset, sizeof (offset)) != 0
                || sf_seek (handle.get(), 0, SEEK_SET) != 0)
            {
                reason = sf_strerror (handle.get());
                return nullptr;
            }
            bound = dataBytes / bytesPerFrame;
        }
    }
    else if (info.frames > 0 && info.frames != SF_COUNT_MAX && major != SF_FORMAT_MPEG)
    {
        // Ogg takes its length from its last page; an MP3's is an estimate
        // unless its first frame says, so it is read to its end.
        bound = info.frames;
    }
    return std::make_unique<SoundFileInput> (std::move (fd), std::move (handle), info, promised, bound);
}

/** The first bytes of a pipe, left in it: tee(2) copies what the pipe holds
    without taking it. A writer that is slow to start is waited for, a
    little at a time, until enough is there or it has closed its end. */
juce::MemoryBlock peekPipe (int descriptor)
{
    int copy[2];
    juce::MemoryBlock bytes;
    if (::pipe2 (copy, O_CLOEXEC) != 0)
        return bytes;
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        const auto copied = ::tee (descriptor, copy[1], signatureLength, SPLICE_F_NONBLOCK);
        if (copied >= signatureLength || copied == 0)
        {
            if (copied > 0)
            {
                bytes.setSize (static_cast<size_t> (copied));
                if (::read (copy[0], bytes.getData(), bytes.getSize()) != copied)
                    bytes.reset();
            }
            break;
        }
        // Drain what was copied, then look again once more has arrived.
        if (copied > 0)
        {
            char scratch[signatureLength];
            if (::read (copy[0], scratch, static_cast<size_t> (copied)) != copied)
                break;
        }
        else if (errno != EAGAIN)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ::close (copy[0]);
    ::close (copy[1]);
    return bytes;
}
} // namespace

FileDescriptor::~FileDescriptor()
{
    if (fd >= 0)
        ::close (fd);
}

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
    if (! file.exists())
        throw RenderError ("input \"" + name + "\" does not exist");
    if (! file.hasReadAccess())
        throw RenderError ("input \"" + name + "\" is unreadable: permission denied");

    // What it is decides how it is opened: a FIFO blocks in open() until
    // its writer comes, and is opened only once, since a writer that finds
    // a reader may write everything and leave before a second open. Anything
    // else opens without blocking, so that what took the path's place since
    // (a device) cannot hang the open, and must still be a regular file.
    struct stat status
    {
    };
    if (::stat (name.toRawUTF8(), &status) != 0)
        throw RenderError ("cannot read input \"" + name + "\": " + juce::String (std::strerror (errno)));
    const bool pipe = S_ISFIFO (status.st_mode);
    if (! pipe && ! S_ISREG (status.st_mode))
        throw RenderError ("input \"" + name + "\" is neither a file nor a pipe");

    auto fd =
        std::make_unique<FileDescriptor> (::open (name.toRawUTF8(), O_RDONLY | O_CLOEXEC | (pipe ? 0 : O_NONBLOCK)));
    if (fd->get() < 0 || ::fstat (fd->get(), &status) != 0)
        throw RenderError ("cannot read input \"" + name + "\": " + juce::String (std::strerror (errno)));
    if (S_ISFIFO (status.st_mode) != pipe || ! (pipe || S_ISREG (status.st_mode)))
        throw RenderError ("input \"" + name + "\" is neither a file nor a pipe");
    if (! pipe)
        ::fcntl (fd->get(), F_SETFL, ::fcntl (fd->get(), F_GETFL) & ~O_NONBLOCK);

    juce::MemoryBlock firstBytes;
    if (pipe)
    {
        firstBytes = peekPipe (fd->get());
    }
    else
    {
        firstBytes.setSize (signatureLength);
        const auto got = ::pread (fd->get(), firstBytes.getData(), firstBytes.getSize(), 0);
        firstBytes.setSize (static_cast<size_t> (std::max<ssize_t> (got, 0)));
    }

    const auto announced = identifyContainer (firstBytes);
    const auto container = announced != Container::unknown ? announced : containerForExtension (file);

    juce::String reason;
    std::unique_ptr<InputFile> input;
    if (container == Container::flac)
        input = openFlacFile (std::move (fd), pipe);
    else
        input = openSoundFile (std::move (fd), pipe, status.st_size, reason);

    if (input == nullptr)
    {
        const auto why = reason.isNotEmpty() ? " (" + reason.trimCharactersAtEnd (".") + ")" : juce::String();
        const auto advice = "; if another program plays it, " + conversionAdvice (file);
        if (announced != Container::unknown)
            throw RenderError ("cannot read input \"" + name + "\": its first bytes announce "
                               + containerName (announced) + ", but its header is damaged" + why
                               + " or it holds an encoding that tarv-render does not read; "
                               + describeLeadingBytes (firstBytes) + advice);
        throw RenderError ("cannot read input \"" + name
                           + "\": it is not a WAV, AIFF, FLAC, Ogg (Vorbis or Opus) or MP3 file" + why + "; "
                           + describeLeadingBytes (firstBytes) + advice);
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
