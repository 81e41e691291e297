#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARV_SANITIZED 1
#endif

namespace
{
using namespace tarv::render::testing;

constexpr double rate = 48000.0;
constexpr int oneSecond = 48000;

enum class Kind
{
    wav,
    aiff,
    flac,
    ogg
};

/** One second of stereo noise written as kind under its usual name, and
    the samples that a reader must give for it. */
struct Reference
{
    juce::File file;
    juce::AudioBuffer<float> audio;
};

/** A file's audio as libsndfile decodes it. */
juce::AudioBuffer<float> decodeWithLibsndfile (const juce::File& file)
{
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return {};
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    const auto frames = sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);
    juce::AudioBuffer<float> audio (info.channels, static_cast<int> (frames));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < info.channels; ++channel)
            audio.setSample (channel, i, interleaved[static_cast<size_t> (i * info.channels + channel)]);
    return audio;
}

Reference writeReference (const ScratchFolder& folder, Kind kind)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Writer
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
    };
    const Writer writers[] { { wav, "ref.wav", 16 },
                             { aiff, "ref.aiff", 24 },
                             { flac, "ref.flac", 16 },
                             { ogg, "ref.ogg", 32 } };
    const auto& writer = writers[static_cast<int> (kind)];
    const auto audio = noise (2, oneSecond);
    writeAudio (folder.file (writer.name), writer.format, audio, rate, writer.bits);

    // Ogg is decoded by the system's libvorbis, as sox decodes it; the
    // framework's own copy of libvorbis (JUCE 7.0.12 builds one) may round
    // the last bit of a sample otherwise.
    if (kind == Kind::ogg)
        return { folder.file (writer.name), decodeWithLibsndfile (folder.file (writer.name)) };

    // FLAC is lossless, so its samples are those of a 16-bit WAV of the same
    // noise. That keeps JUCE's FLAC reader out of the comparison: the
    // sanitizer build stops it for shifting negative samples left.
    if (kind == Kind::flac)
    {
        writeAudio (folder.file ("flac-samples.wav"), wav, audio, rate, 16);
        return { folder.file (writer.name), readAudio (folder.file ("flac-samples.wav")) };
    }
    return { folder.file (writer.name), readAudio (folder.file (writer.name)) };
}

/** Runs tarv-render with no score over input. With no capture the plug-in
    passes its input through at 0 dB, so the 32-bit float output holds the
    input's samples exactly as decoded. */
CommandResult renderDry (const ScratchFolder& folder, const juce::String& input, juce::StringArray extra = {})
{
    juce::StringArray arguments { folder.path (input), folder.path ("out.wav"), "--quiet" };
    arguments.addArray (extra);
    return runRender (arguments);
}

/** A WAV as a program writing to a pipe leaves it: RIFF and data sizes of
    0xFFFFFFFF, because it could not go back to fill them in. */
void makeStreamedWav (const juce::File& from, const juce::File& to)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (from.loadFileAsData (bytes));
    size_t dataAt = 0;
    for (size_t i = 12; i + 8 <= bytes.getSize() && dataAt == 0; ++i)
        if (std::memcmp (bytes.begin() + i, "data", 4) == 0)
            dataAt = i;
    ASSERT_GT (dataAt, 0u) << "no data chunk";
    putLittleEndian32 (bytes, 4, 0xffffffff);
    putLittleEndian32 (bytes, dataAt + 4, 0xffffffff);
    to.replaceWithData (bytes.getData(), bytes.getSize());
}

/** A FLAC as a program writing to a pipe leaves it: STREAMINFO's 36-bit
    total of samples is 0, "unknown". It sits in the low 4 bits of byte 21
    and in bytes 22 to 25 (after "fLaC", the block header and 10 bytes of
    block and frame sizes, then 28 bits of rate, channels and depth). */
void makeStreamedFlac (const juce::File& from, const juce::File& to)
{
    juce::MemoryBlock bytes;
    from.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 26u);
    bytes[21] = static_cast<char> (bytes[21] & 0xf0);
    for (size_t i = 22; i < 26; ++i)
        bytes[i] = 0;
    to.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Runs a shell command line; true when it exits 0. */
bool shell (const juce::String& commandLine)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "sh", "-c", commandLine }, juce::ChildProcess::wantStdErr))
        return false;
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

std::string littleEndian32 (juce::uint32 value)
{
    const char bytes[] { static_cast<char> (value), static_cast<char> (value >> 8), static_cast<char> (value >> 16),
                         static_cast<char> (value >> 24) };
    return std::string (bytes, 4);
}

std::string littleEndian64 (juce::int64 value)
{
    return littleEndian32 (static_cast<juce::uint32> (value))
           + littleEndian32 (static_cast<juce::uint32> (static_cast<juce::uint64> (value) >> 32));
}

/** The chunks of a 16-bit stereo WAV of the reference noise: its fmt and
    its data chunk, to build damaged files from. */
struct WavChunks
{
    std::string fmt, data;
    juce::int64 frames;
};

WavChunks wavChunks (const Reference& reference)
{
    juce::MemoryBlock bytes;
    reference.file.loadFileAsData (bytes);
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto fmtAt = text.find ("fmt ");
    const auto dataAt = text.find ("data");
    const auto frames = static_cast<juce::int64> (text.size() - dataAt - 8) / 4;
    return { text.substr (fmtAt, 24), text.substr (dataAt), frames };
}

void writeText (const juce::File& file, const std::string& bytes) { file.replaceWithData (bytes.data(), bytes.size()); }

std::string riff (const std::string& chunks)
{
    return "RIFF" + littleEndian32 (static_cast<juce::uint32> (chunks.size() + 4)) + "WAVE" + chunks;
}

/** A render of input under a memory cap that no honest reader needs, so a
    header that makes the reader allocate what it claims fails, and under a
    time limit (exit status 124), so a reader that loops fails too. */
CommandResult renderCapped (const ScratchFolder& folder, const juce::String& input)
{
#if TARV_SANITIZED
    const juce::String memoryCap; // the sanitizers reserve terabytes of address space
#else
    const juce::String memoryCap = "ulimit -v 1048576 && ";
#endif
    return runCommand ({ "sh", "-c", memoryCap + "exec timeout 20 \"$0\" \"$@\"", TARV_RENDER_PATH, folder.path (input),
                         folder.path ("out.wav"), "--quiet" });
}

// The reader is picked by what a file holds: every container under a name
// that says something else, or nothing, renders to exactly its own audio.
TEST (InputFiles, EveryContainerIsReadByContentWhateverItsName)
{
    struct Case
    {
        Kind kind;
        const char* name;
    };
    const Case cases[] {
        { Kind::wav, "wav-named.flac" },
        { Kind::wav, "wav-without-extension" },
        { Kind::wav, "take.wave" },
        { Kind::aiff, "aiff-named.wav" },
        { Kind::aiff, "aiff-without-extension" },
        { Kind::flac, "flac-named.wav" },
        { Kind::flac, "flac-without-extension" },
        { Kind::ogg, "bell.oga" },
        { Kind::ogg, "ogg-named.wav" },
        { Kind::ogg, "ogg-without-extension" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, c.kind);
        ASSERT_TRUE (reference.file.copyFileTo (folder.file (c.name)));

        const auto result = renderDry (folder, c.name);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.isEmpty()) << c.name << ": " << result.output;
        ASSERT_EQ (reference.audio.getNumSamples(), oneSecond) << c.name;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), reference.audio), -1) << c.name;
    }
}

// Sizes of 0xFFFFFFFF (WAV) or a total of 0 (FLAC) mean "not known": the
// render reads to the end of the data, without a warning.
TEST (InputFiles, StreamedFilesWithoutALengthAreReadToTheirEnd)
{
    struct Case
    {
        const char* name;
        Kind kind;
        std::function<bool (const juce::File& reference, const juce::File& streamed)> make;
    };
    const Case cases[] {
        { "WAV with 0xFFFFFFFF sizes", Kind::wav,
          [] (const juce::File& r, const juce::File& s)
          {
              makeStreamedWav (r, s);
              return true;
          } },
        { "FLAC with no total", Kind::flac,
          [] (const juce::File& r, const juce::File& s)
          {
              makeStreamedFlac (r, s);
              return true;
          } },
        { "WAV from ffmpeg through a pipe", Kind::wav,
          [] (const juce::File& r, const juce::File& s)
          { return shell ("ffmpeg -v error -i " + quoted (r) + " -c:a copy -f wav - | cat > " + quoted (s)); } },
        { "FLAC from ffmpeg through a pipe", Kind::flac,
          [] (const juce::File& r, const juce::File& s)
          { return shell ("ffmpeg -v error -i " + quoted (r) + " -f flac - | cat > " + quoted (s)); } },
    };
    const bool ffmpeg = haveProgram ("ffmpeg");
    for (const auto& c : cases)
    {
        if (juce::String (c.name).contains ("ffmpeg") && ! ffmpeg)
        {
            std::cout << "skipped (no ffmpeg): " << c.name << "\n";
            continue;
        }
        ScratchFolder folder;
        const auto reference = writeReference (folder, c.kind);
        ASSERT_TRUE (c.make (reference.file, folder.file ("streamed"))) << c.name;

        const auto result = renderDry (folder, "streamed");
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.isEmpty()) << c.name << ": no warning, got " << result.output;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), reference.audio), -1) << c.name;
    }
}

// A file cut short renders the audio that is there, never padding, and
// says how long its header promised and how long it held; --strict makes
// that an error that leaves no output.
TEST (InputFiles, FilesCutShortRenderWhatIsThereWithAWarning)
{
    struct Case
    {
        Kind kind;
        int bytesPerFrame; // 0: compressed, so the frames held come from a decoder
    };
    const Case cases[] { { Kind::wav, 4 }, { Kind::aiff, 6 }, { Kind::flac, 0 } };
    const bool sox = haveProgram ("sox");

    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, c.kind);
        const auto whole = reference.file.getSize();
        copyFirstBytes (reference.file, folder.file ("cut"), whole / 2);
        const auto name = reference.file.getFileName();

        const auto result = renderDry (folder, "cut");
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;
        const auto output = readAudio (folder.file ("out.wav"));
        const auto held = output.getNumSamples();

        if (c.bytesPerFrame > 0)
        {
            // The audio data is the end of these files, so the header is
            // what comes before one second of frames.
            const auto headerBytes = whole - oneSecond * c.bytesPerFrame;
            EXPECT_EQ (held, (whole / 2 - headerBytes) / c.bytesPerFrame) << name;
        }
        else
        {
            EXPECT_GT (held, 0) << name;
            EXPECT_LT (held, oneSecond) << name;
        }
        if (sox && c.kind == Kind::flac)
        {
            juce::ChildProcess soxi;
            ASSERT_TRUE (soxi.start (
                juce::StringArray { "sh", "-c", "sox -t flac " + quoted (folder.file ("cut")) + " -n stat 2>&1" }));
            const auto stat = soxi.readAllProcessOutput();
            const auto samples = stat.fromFirstOccurrenceOf ("Samples read:", false, false).trim().getLargeIntValue();
            EXPECT_EQ (held * 2, samples) << "sox decodes as many frames: " << stat;
        }

        const auto expectedMessage =
            "ends before its header says: the header promises 1.000 s (48000 frames), the file holds "
            + juce::String (held / rate, 3) + " s (" + juce::String (held) + " frames)";
        EXPECT_TRUE (result.output.contains ("warning: input \"" + folder.path ("cut") + "\" " + expectedMessage))
            << name << ": " << result.output;

        // What was there is rendered as it was: the start of the reference.
        auto start = reference.audio;
        start.setSize (2, held, true);
        EXPECT_EQ (firstDifference (output, start), -1) << name;

        folder.file ("out.wav").deleteFile();
        const auto before = folder.names();
        const auto strict = renderDry (folder, "cut", { "--strict" });
        EXPECT_EQ (strict.exitCode, 1) << name;
        EXPECT_TRUE (strict.output.contains (expectedMessage + "; --strict refuses such a file"))
            << name << ": " << strict.output;
        EXPECT_EQ (folder.names(), before) << name << ": --strict left a file";
    }
}

// Root reads every file whatever its permissions, so as root the render
// runs as the user "nobody" (uid 65534), through setpriv.
TEST (InputFiles, AnUnreadableFileIsCalledUnreadable)
{
    juce::StringArray command;
    if (geteuid() == 0)
    {
        if (! haveProgram ("setpriv"))
            GTEST_SKIP() << "running as root without setpriv to drop to another user";
        command.addArray ({ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
        auto probe = command;
        probe.addArray ({ "test", "-x", TARV_RENDER_PATH });
        if (runCommand (probe).exitCode != 0)
            GTEST_SKIP() << "the user nobody cannot run " << TARV_RENDER_PATH;
    }

    ScratchFolder folder;
    writeWav (folder.file ("locked.wav"), noise (2, 480), rate);
    ASSERT_EQ (chmod (folder.path ("locked.wav").toRawUTF8(), 0), 0);
    // The output goes to a folder that the user may write to.
    const auto output =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarv-locked", ".wav");
    command.addArray ({ TARV_RENDER_PATH, folder.path ("locked.wav"), output.getFullPathName() });

    const auto result = runCommand (command);
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("locked.wav\" is unreadable: permission denied")) << result.output;
    EXPECT_FALSE (output.exists());
    output.deleteFile();
}

// Headers whose sizes claim what the file does not hold: every one ends at
// once and in little memory, either rendering the audio that is there or
// refused with a message that names the file.
TEST (InputFiles, DamagedHeadersNeitherHangNorExhaustMemory)
{
    struct Case
    {
        const char* name;
        std::function<std::string (const WavChunks&)> make;
        bool renders;         // exit 0 with every frame of the data, or exit 1
        const char* expected; // in the output; "" for nothing
    };
    const std::string adtl = "adtl" + std::string ("labl") + littleEndian32 (10) + littleEndian32 (1) + "cue1\0\0"
                             + "note" + littleEndian32 (200) + std::string (200, 'n');
    const auto list = "LIST" + littleEndian32 (static_cast<juce::uint32> (adtl.size())) + adtl;
    const auto cue = [] (juce::uint32 claimed)
    { return "cue " + littleEndian32 (claimed) + littleEndian32 (claimed / 24) + std::string (24, '\0'); };
    const Case cases[] {
        { "cut inside LIST/adtl",
          [&] (const WavChunks& w) { return riff (w.fmt + w.data + list).substr (0, 12 + 24 + w.data.size() + 30); },
          true, "" },
        { "cut inside LIST/adtl before the data",
          [&] (const WavChunks& w) { return riff (w.fmt + list.substr (0, 40)); }, false, "cannot read input" },
        { "cue after the data claiming 16 MB",
          [&] (const WavChunks& w) { return riff (w.fmt + w.data + cue (16 << 20)); }, true, "" },
        { "cue after the data claiming 2 GB",
          [&] (const WavChunks& w) { return riff (w.fmt + w.data + cue (0x7ffffff0)); }, true, "" },
        { "cue before the data claiming 16 MB",
          [&] (const WavChunks& w) { return riff (w.fmt + cue (16 << 20) + w.data); }, false, "header is damaged" },
        { "cue before the data claiming 2 GB",
          [&] (const WavChunks& w) { return riff (w.fmt + cue (0x7ffffff0) + w.data); }, false, "header is damaged" },
        { "RF64 with a ds64 data size of -1",
          [&] (const WavChunks& w)
          {
              return "RF64" + littleEndian32 (0xffffffff) + "WAVE" + "ds64" + littleEndian32 (28) + littleEndian64 (-1)
                     + littleEndian64 (-1) + littleEndian64 (0) + littleEndian32 (0) + w.fmt + "data"
                     + littleEndian32 (0xffffffff) + w.data.substr (8);
          },
          false, "header is damaged" },
        { "65535 channels",
          [&] (const WavChunks& w)
          {
              auto fmt = w.fmt;
              fmt[10] = fmt[11] = '\xff';
              return riff (fmt + w.data);
          },
          false, "Too many channels" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, Kind::wav);
        const auto chunks = wavChunks (reference);
        writeText (folder.file ("damaged.wav"), c.make (chunks));

        const auto result = renderCapped (folder, "damaged.wav");
        EXPECT_EQ (result.exitCode, c.renders ? 0 : 1) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains (c.expected)) << c.name << ": " << result.output;
        EXPECT_FALSE (result.output.contains ("-1 channels")) << c.name << ": " << result.output;
        if (c.renders)
            EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), reference.audio), -1) << c.name;
        else
            EXPECT_FALSE (folder.file ("out.wav").exists()) << c.name;
    }
}

// A header that promises more than is there, however absurdly, renders what
// is there with the usual warning; a negative RF64 size is the streamed
// placeholder and promises nothing.
TEST (InputFiles, HeadersPromisingTheImpossibleRenderWhatIsThere)
{
    struct Case
    {
        const char* name;
        Kind kind;
        std::function<std::string (const std::string& file, const WavChunks&)> make;
        const char* warning; // "" for none
    };
    const auto rf64 = [] (const WavChunks& w, juce::int64 dataSize)
    {
        const auto ds64 = "ds64" + littleEndian32 (28) + littleEndian64 (-1) + littleEndian64 (dataSize)
                          + littleEndian64 (0) + littleEndian32 (0);
        return "RF64" + littleEndian32 (0xffffffff) + "WAVE" + ds64 + w.fmt + "data" + littleEndian32 (0xffffffff)
               + w.data.substr (8);
    };
    const Case cases[] {
        { "AIFF claiming 0xFFFFFFFF frames", Kind::aiff,
          [] (const std::string& file, const WavChunks&)
          {
              auto bytes = file;
              const auto comm = bytes.find ("COMM");
              for (int i = 0; i < 4; ++i)
                  bytes[comm + 10 + static_cast<size_t> (i)] = '\xff';
              return bytes;
          },
          "the header promises 89478.485 s (4294967295 frames), the file holds 1.000 s (48000 frames)" },
        { "RF64 with a ds64 data size of -5000", Kind::wav,
          [&] (const std::string&, const WavChunks& w) { return rf64 (w, -5000); }, "" },
        { "RF64 with its true data size", Kind::wav,
          [&] (const std::string&, const WavChunks& w) { return rf64 (w, w.frames * 4); }, "" },
        { "RF64 promising twice its data", Kind::wav,
          [&] (const std::string&, const WavChunks& w) { return rf64 (w, w.frames * 8); },
          "the header promises 2.000 s (96000 frames), the file holds 1.000 s (48000 frames)" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, c.kind);
        const auto wav = writeReference (folder, Kind::wav);
        juce::MemoryBlock bytes;
        reference.file.loadFileAsData (bytes);
        writeText (folder.file ("odd"),
                   c.make (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), wavChunks (wav)));

        const auto result = renderDry (folder, "odd");
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        if (juce::String (c.warning).isEmpty())
            EXPECT_TRUE (result.output.isEmpty()) << c.name << ": " << result.output;
        else
            EXPECT_TRUE (result.output.contains (c.warning)) << c.name << ": " << result.output;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), reference.audio), -1) << c.name;
    }
}

/** The offsets of the first frames of a FLAC file with fixed-size blocks:
    a sync code, the first frame's block size, rate, channel and depth
    codes, and the frame's number (one byte below 128), so that a sync code
    that the audio happens to hold is not taken for a frame. */
std::vector<size_t> flacFrameOffsets (const juce::MemoryBlock& bytes)
{
    std::vector<size_t> offsets;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    for (size_t i = 42; i + 5 < bytes.getSize() && offsets.size() < 100; ++i)
    {
        const bool sync = data[i] == 0xff && data[i + 1] == 0xf8;
        const bool sameCodes =
            offsets.empty() || (data[i + 2] == data[offsets[0] + 2] && data[i + 3] == data[offsets[0] + 3]);
        if (sync && sameCodes && data[i + 4] == offsets.size())
            offsets.push_back (i);
    }
    return offsets;
}

// A damaged frame in the middle of a FLAC is rendered as silence of its own
// length, so that everything after it stays in time, and reported by its
// time; --strict refuses the file. JUCE's encoder writes frames of 4096.
TEST (InputFiles, ADamagedFlacFrameBecomesSilenceOfItsLength)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&, size_t frameStart, size_t frameEnd)> damage;
    };
    const Case cases[] {
        { "its header",
          [] (juce::MemoryBlock& b, size_t start, size_t) { b[start + 1] = static_cast<char> (b[start + 1] ^ 0xff); } },
        { "its audio", [] (juce::MemoryBlock& b, size_t start, size_t end)
          { b[(start + end) / 2] = static_cast<char> (b[(start + end) / 2] ^ 0x55); } },
    };
    constexpr int damagedFrame = 3;
    constexpr int frameLength = 4096;
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, Kind::flac);
        juce::MemoryBlock bytes;
        reference.file.loadFileAsData (bytes);
        const auto frames = flacFrameOffsets (bytes);
        ASSERT_GT (frames.size(), static_cast<size_t> (damagedFrame + 1)) << c.name;
        c.damage (bytes, frames[damagedFrame], frames[damagedFrame + 1]);
        folder.file ("damaged.flac").replaceWithData (bytes.getData(), bytes.getSize());

        const auto result = renderDry (folder, "damaged.flac");
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_FALSE (result.output.contains ("ends before its header says")) << c.name << ": " << result.output;

        // The damaged frame is reported from its start; libFLAC 1.4 may give
        // the frame after it, where it finds its way again, as silence too,
        // and then the report covers both.
        const auto report = result.output.fromFirstOccurrenceOf ("could not be decoded at ", false, false);
        EXPECT_TRUE (report.startsWith ("0.256 s, ")) << c.name << ": " << result.output;
        const auto reported = report.fromFirstOccurrenceOf ("s, ", false, false).getIntValue();
        EXPECT_TRUE (reported == frameLength || reported == 2 * frameLength) << c.name << ": " << result.output;

        // Everything else is in its place: the output is the reference with
        // the reported frames silent, as long as the reference.
        auto expected = reference.audio;
        expected.clear (damagedFrame * frameLength, reported);
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), expected), -1) << c.name;

        folder.file ("out.wav").deleteFile();
        const auto strict = renderDry (folder, "damaged.flac", { "--strict" });
        EXPECT_EQ (strict.exitCode, 1) << c.name;
        EXPECT_TRUE (strict.output.contains ("--strict refuses such a file")) << c.name << ": " << strict.output;
        EXPECT_FALSE (folder.file ("out.wav").exists()) << c.name;
    }
}

// A FIFO is read from its first byte: the look at its first bytes that
// picks the reader leaves them in the pipe, and the render is the render of
// the same file.
TEST (InputFiles, APipeIsReadFromItsFirstByte)
{
    for (const auto kind : { Kind::wav, Kind::aiff, Kind::flac, Kind::ogg })
    {
        ScratchFolder folder;
        const auto reference = writeReference (folder, kind);
        const auto name = reference.file.getFileName();
        ASSERT_EQ (renderDry (folder, name, { "--quiet" }).exitCode, 0) << name;
        ASSERT_TRUE (folder.file ("out.wav").moveFileTo (folder.file ("from-file.wav"))) << name;

        const auto fifo = folder.path ("fifo");
        ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);
        juce::ChildProcess writer;
        ASSERT_TRUE (
            writer.start (juce::StringArray { "sh", "-c", "cat " + quoted (reference.file) + " > '" + fifo + "'" }));

        const auto result = renderDry (folder, "fifo");
        writer.waitForProcessToFinish (10000);
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), readAudio (folder.file ("from-file.wav"))), -1)
            << name;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("out.wav")), reference.audio), -1) << name;
    }
}

// Debian's libsndfile is built with mpg123 and libopus, so MP3 and Ogg Opus
// are read too, whatever their names: written here by libsndfile itself
// (LAME and libopus), they render to as many frames as were encoded, give or
// take the codec's delay.
TEST (InputFiles, Mp3AndOpusAreRead)
{
    struct Case
    {
        const char* name;
        int format;
        int tolerance; // frames
    };
    const Case cases[] {
        { "song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1152 * 2 },
        { "voice.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 960 },
        { "mp3-named.wav", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1152 * 2 },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = c.format;
        SNDFILE* file = sf_open (folder.path (c.name).toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (file, nullptr) << c.name << ": " << sf_strerror (nullptr);
        const auto audio = noise (2, oneSecond);
        std::vector<float> interleaved;
        for (int i = 0; i < oneSecond; ++i)
            for (int channel = 0; channel < 2; ++channel)
                interleaved.push_back (audio.getSample (channel, i));
        ASSERT_EQ (sf_writef_float (file, interleaved.data(), oneSecond), oneSecond) << c.name;
        ASSERT_EQ (sf_close (file), 0) << c.name;

        const auto result = renderDry (folder, c.name);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.isEmpty()) << c.name << ": " << result.output;
        EXPECT_NEAR (readAudio (folder.file ("out.wav")).getNumSamples(), oneSecond, c.tolerance) << c.name;
    }
}
} // namespace
