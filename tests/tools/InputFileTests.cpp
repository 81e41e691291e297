#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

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
} // namespace
