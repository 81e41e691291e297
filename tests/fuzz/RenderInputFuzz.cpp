// Fuzzes tarv-render's reading of input files: the choice of reader by the
// first bytes, the chunk walk that finds a header's promised length,
// libsndfile's readers and the FLAC reader that keeps damaged frames as
// silence.
//
// Properties, for every input:
// - no crash, no sanitizer report, no hang (libFuzzer's -timeout), no
//   allocation beyond libFuzzer's -rss_limit_mb;
// - a file is refused with a RenderError, or opened with one or two
//   channels and a positive sample rate;
// - read() never gives more frames than asked, and once it gives fewer it
//   gives none again;
// - no more frames are read than the length bound, when there is one;
// - damaged stretches are in order, apart, and within what was read;
// - "ended early" means that fewer frames were read than promised.

#include "FuzzSupport.h"

#include "InputFile.h"
#include "RenderError.h"
#include "SoundFile.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using tarv::fuzz::require;
using namespace tarv::render;

/** The input is written into one in-memory file, opened by path as the
    program opens its input. */
class InputUnderTest
{
public:
    InputUnderTest() : descriptor (memfd_create ("tarv-render-input", MFD_CLOEXEC))
    {
        require (descriptor >= 0, "memfd_create failed");
    }

    juce::File write (const std::uint8_t* data, std::size_t size)
    {
        require (ftruncate (descriptor, 0) == 0, "ftruncate failed");
        require (size == 0 || pwrite (descriptor, data, size, 0) == static_cast<ssize_t> (size), "pwrite failed");
        return juce::File ("/proc/self/fd/" + juce::String (descriptor));
    }

private:
    int descriptor;
};

/** Frames read from one input before it is let go: enough for many frames
    of every codec, few enough to keep each run short. */
constexpr juce::int64 maxFramesPerInput = 1 << 16;
constexpr int blockSize = 4096;

void readThrough (InputFile& input)
{
    const int channels = input.getNumChannels();
    require (channels == 1 || channels == 2, "an input opened with other than one or two channels");
    require (input.getSampleRate() > 0.0, "an input opened without a sample rate");

    juce::AudioBuffer<float> block (channels, blockSize);
    bool ended = false;
    juce::int64 total = 0;
    while (total < maxFramesPerInput)
    {
        const int got = input.read (block, blockSize);
        require (got >= 0 && got <= blockSize, "read gave more frames than asked");
        require (! ended || got == 0, "read gave frames after it had ended");
        ended = got < blockSize;
        total += got;
        if (got == 0)
            break;
    }
    require (input.getFramesRead() == total, "the count of frames read is not what read gave");
    if (const auto bound = input.getLengthBound())
        require (total <= *bound, "more frames were read than the length bound");

    juce::int64 previousEnd = 0;
    for (const auto& stretch : input.getDamage())
    {
        require (stretch.start >= previousEnd && stretch.length >= 0, "damaged stretches out of order");
        previousEnd = stretch.start + stretch.length;
    }
    require (previousEnd <= total + blockSize || total >= maxFramesPerInput, "a damaged stretch beyond what was read");
    if (input.endedEarly())
        require (input.getPromisedLength().value_or (0) > total, "ended early without a promise to break");
}

/** Encodes frames of a chirp with libsndfile into a starting input. */
juce::MemoryBlock encode (int format, int channels, int rate, int frames)
{
    MemoryVirtualFile file;
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SoundFileHandle handle (sf_open_virtual (&virtualIoCallbacks(), SFM_WRITE, &info, &file));
    require (handle != nullptr, "libsndfile refused a starting input's format");
    std::vector<float> samples (static_cast<size_t> (frames * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin (static_cast<float> (i * i) * 1.0e-4f);
    sf_writef_float (handle.get(), samples.data(), frames);
    handle.reset();

    juce::MemoryBlock bytes (static_cast<size_t> (file.length()));
    file.seek (0, SEEK_SET);
    file.read (bytes.getData(), file.length());
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static InputUnderTest file;
    const auto path = file.write (data, size);
    std::unique_ptr<InputFile> input;
    try
    {
        input = openInputFile (path);
    }
    catch (const RenderError&)
    {
        return 0;
    }
    readThrough (*input);
    return 0;
}

void tarv::fuzz::writeSeeds (const juce::File& dir)
{
    const auto keep = [&dir] (const juce::String& name, const juce::MemoryBlock& bytes)
    { writeSeed (dir, name, bytes.getData(), bytes.getSize()); };

    const auto wav16 = encode (SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 1200);
    keep ("wav-16", wav16);
    keep ("wav-float", encode (SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 1000));
    keep ("wavex-24", encode (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 96000, 600));
    keep ("rf64", encode (SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, 48000, 1000));
    keep ("aiff-24", encode (SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 48000, 800));
    keep ("aifc-float", encode (SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, 22050, 800));
    keep ("wav-adpcm", encode (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, 2000));
    const auto flac = encode (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 5000);
    keep ("flac-16", flac);
    keep ("flac-24-mono", encode (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 44100, 3000));
    keep ("ogg-vorbis", encode (SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 3000));
    keep ("ogg-opus", encode (SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, 48000, 3000));

    // The shapes that damaged files take: cut short, streamed, and chunks
    // whose sizes claim more than the file holds.
    auto cut = wav16;
    cut.setSize (wav16.getSize() / 2);
    keep ("wav-cut", cut);
    auto cutFlac = flac;
    cutFlac.setSize (flac.getSize() / 2);
    keep ("flac-cut", cutFlac);
    auto damagedFlac = flac;
    damagedFlac[damagedFlac.getSize() / 2] ^= 0x5a;
    keep ("flac-damaged", damagedFlac);

    const auto le32 = [] (juce::uint32 v)
    {
        const char b[] { static_cast<char> (v), static_cast<char> (v >> 8), static_cast<char> (v >> 16),
                         static_cast<char> (v >> 24) };
        return std::string (b, 4);
    };
    const std::string fmt = std::string ("fmt ") + le32 (16) + std::string ("\x01\x00\x02\x00", 4) + le32 (48000)
                            + le32 (192000) + std::string ("\x04\x00\x10\x00", 4);
    const std::string pcm (4000, '\x11');
    const auto riff = [&] (const std::string& chunks, juce::uint32 riffSize)
    {
        const auto text = "RIFF" + le32 (riffSize) + "WAVE" + chunks;
        return juce::MemoryBlock (text.data(), text.size());
    };
    const std::string adtl = "LIST" + le32 (40) + "adtl" + "labl" + le32 (10) + le32 (1) + "cue1\0\0";
    keep ("wav-list-cut", riff (fmt + "data" + le32 (4000) + pcm + adtl.substr (0, 20), 0xffffffff));
    keep ("wav-cue-huge",
          riff (fmt + "data" + le32 (4000) + pcm + "cue " + le32 (0x7ffffff0) + le32 (0x5555555), 0xffffffff));
    keep ("wav-streamed", riff (fmt + "data" + le32 (0xffffffff) + pcm, 0xffffffff));
    const std::string ds64 = "ds64" + le32 (28) + le32 (0xffffffff) + le32 (0xffffffff) + le32 (0xffffffff)
                             + le32 (0xffffffff) + le32 (0) + le32 (0) + le32 (0);
    const auto rf64Text = "RF64" + le32 (0xffffffff) + "WAVE" + ds64 + fmt + "data" + le32 (0xffffffff) + pcm;
    keep ("rf64-negative", juce::MemoryBlock (rf64Text.data(), rf64Text.size()));
    keep ("text", juce::MemoryBlock ("not audio at all", 16));
}
