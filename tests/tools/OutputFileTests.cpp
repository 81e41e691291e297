#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string_view>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace tarv::render::testing;
namespace fs = std::filesystem;

constexpr double rate = 48000.0;

/** Every entry of folder, hidden ones (a left-over temporary file) too. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

// Writing through a symbolic link replaces what the link points at: the
// link stays a link, the audio lands in its target, and neither folder
// keeps a temporary file.
TEST (OutputFiles, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    struct Case
    {
        const char* name;
        const char* linkText; // relative to the folder holding the link
        bool targetExists;
    };
    const Case cases[] {
        { "link to an existing file", "elsewhere/target.wav", true },
        { "link to a file not written yet", "elsewhere/target.wav", false },
        { "link to a link", "second-link.wav", true },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        const auto input = noise (2, 4800);
        writeWav (folder.file ("in.wav"), input, rate);
        folder.file ("elsewhere").createDirectory();
        if (c.targetExists)
            folder.file ("elsewhere/target.wav").replaceWithText ("old contents");
        fs::create_symlink ("elsewhere/target.wav", folder.path ("second-link.wav").toStdString());
        fs::create_symlink (c.linkText, folder.path ("out.wav").toStdString());

        const auto result = runRender ({ folder.path ("in.wav"), folder.path ("out.wav"), "--quiet" });
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;

        EXPECT_TRUE (fs::is_symlink (folder.path ("out.wav").toStdString())) << c.name;
        EXPECT_EQ (fs::read_symlink (folder.path ("out.wav").toStdString()).string(), c.linkText) << c.name;
        EXPECT_EQ (firstDifference (readAudio (folder.file ("elsewhere/target.wav")), input), -1) << c.name;
        EXPECT_EQ (namesIn (folder.file ("elsewhere")), juce::StringArray { "target.wav" }) << c.name;
        EXPECT_EQ (folder.names(), (juce::StringArray { "elsewhere", "in.wav", "out.wav", "second-link.wav" }))
            << c.name;
    }
}

// The output is written aside and renamed when complete, so the input may
// be its own output, directly or through a link.
TEST (OutputFiles, TheOutputMayBeTheInput)
{
    for (const char* outputName : { "in.wav", "link-to-in.wav" })
    {
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (2, 4800), rate, 16);
        const auto before = readAudio (folder.file ("in.wav"));
        fs::create_symlink ("in.wav", folder.path ("link-to-in.wav").toStdString());

        const auto result = runRender ({ folder.path ("in.wav"), folder.path (outputName), "--quiet" });
        ASSERT_EQ (result.exitCode, 0) << outputName << ": " << result.output;

        const auto reader = openAudio (folder.file ("in.wav"));
        ASSERT_NE (reader, nullptr) << outputName;
        EXPECT_TRUE (reader->usesFloatingPointData) << outputName << ": the render replaced the 16-bit input";
        EXPECT_EQ (firstDifference (readAudio (folder.file ("in.wav")), before), -1) << outputName;
        EXPECT_EQ (folder.names(), (juce::StringArray { "in.wav", "link-to-in.wav" })) << outputName;
    }
}

// FLAC's encoder takes only some rates. That is found when the output is
// opened, before a single block is rendered: five minutes of input fail as
// fast as none, not after the render.
TEST (OutputFiles, AnImpossibleFlacRateFailsBeforeRendering)
{
    constexpr double oddRate = 96001.0;
    ScratchFolder folder;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (folder.file ("five-minutes.wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), oddRate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> second (1, static_cast<int> (oddRate));
        second.clear();
        for (int i = 0; i < 5 * 60; ++i)
            writer->writeFromAudioSampleBuffer (second, 0, second.getNumSamples());
    }
    const auto before = folder.names();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = runRender ({ folder.path ("five-minutes.wav"), folder.path ("out.flac") });
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("cannot write FLAC file \"" + folder.path ("out.flac") + "\" at 96001 Hz"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("-r 96000")) << "suggests the nearest rate FLAC takes: " << result.output;
    EXPECT_LT (elapsedMs, 1000.0) << "a render of the five minutes would take seconds";
    EXPECT_EQ (folder.names(), before);
}

// AIFF keeps its sizes in 32 bits. An input whose header gives a length
// that would not fit is refused at once; a sparse file stands in for the
// five hours at 48 kHz, so nothing of it is on the disk.
TEST (OutputFiles, AnAiffLongerThanFourGigabytesIsRefusedBeforeRendering)
{
    ScratchFolder folder;
    constexpr juce::int64 fiveHours = 5 * 3600 * 48000; // 3.5 GB of 16-bit stereo WAV, 5.2 GB as 24-bit AIFF
    writeSilentWav (folder.file ("long.wav"), fiveHours, rate);
    const auto before = folder.names();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = runRender ({ folder.path ("long.wav"), folder.path ("out.aiff") });
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0) << "refused without rendering";
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("out.aiff\": 5.0 hours of audio do not fit in AIFF's 4 GB")) << result.output;
    EXPECT_EQ (folder.names(), before);
}

/** A small tmpfs mounted over a folder, for a disk that fills; needs root
    (CI runs as root). Unmounted with this object. */
class SmallFileSystem
{
public:
    SmallFileSystem (const juce::File& where, int kilobytes) : folder (where)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (kilobytes) + "k";
        mounted =
            ::mount ("tarv-full-disk", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
    bool isMounted() const { return mounted; }

private:
    juce::File folder;
    bool mounted = false;
};

// A disk that fills before the render ends, or a file size limit that stops
// the writes short, is an error: exit 1, a message that says why, the old
// output as it was and no temporary file left. A disk that fills in the last
// few kilobytes is the case that buffered writers miss, so the room is sized
// from the finished file: one page (tmpfs) or one KB (the limit) short of
// it, or half of it. Both the audio and the plot.
TEST (OutputFiles, AFullDiskIsAnErrorAndTheOldOutputStays)
{
    struct Case
    {
        const char* name;
        bool fullDisk;    // a tmpfs that fills; otherwise RLIMIT_FSIZE
        bool nearTheEnd;  // short of the finished file by a little, or by half
        const char* file; // the file that does not fit: the output, or the plot
        bool plot;
        const char* expected;
    };
    const Case cases[] {
        { "WAV, disk full in its last page", true, true, "out.wav", false, "No space left on device" },
        { "FLAC, disk full in its last page", true, true, "out.flac", false, "No space left on device" },
        { "WAV, disk full half way", true, false, "out.wav", false, "No space left on device" },
        { "plot, disk full in its last page", true, true, "plot.png", true, "No space left on device" },
        { "WAV, size limit in its last KB", false, true, "out.wav", false, "File too large" },
        { "AIFF, size limit in its last KB", false, true, "out.aiff", false, "File too large" },
        { "plot, size limit in its last KB", false, true, "plot.png", true, "File too large" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        // Two seconds of noise; silence for the plot, so that the FLAC beside
        // it is far smaller than the picture.
        auto audio = noise (2, 96000);
        if (c.plot)
            audio.clear();
        writeWav (folder.file ("in.wav"), audio, rate, 16);
        const auto where = folder.file ("disk");
        const auto finished = folder.file ("finished");
        where.createDirectory();
        finished.createDirectory();

        // The plot goes beside an output that fits; the audio alone otherwise.
        const auto arguments = [&] (const juce::File& into)
        {
            juce::StringArray list { folder.path ("in.wav") };
            list.add (c.plot ? folder.path ("audio.flac") : into.getChildFile (c.file).getFullPathName());
            if (c.plot)
                list.addArray ({ "--plot", into.getChildFile (c.file).getFullPathName() });
            list.add ("--quiet");
            return list;
        };
        const auto probe = runRender (arguments (finished));
        ASSERT_EQ (probe.exitCode, 0) << c.name << ": " << probe.output;
        const auto size = finished.getChildFile (c.file).getSize();

        std::unique_ptr<SmallFileSystem> small;
        juce::String limit;
        if (c.fullDisk)
        {
            // The old file holds a page of its own.
            const auto pages = (size + 4095) / 4096 + 1 - (c.nearTheEnd ? 1 : (size / 4096) / 2);
            small = std::make_unique<SmallFileSystem> (where, static_cast<int> (pages * 4));
            if (! small->isMounted())
            {
                std::cout << "skipped (cannot mount a tmpfs, not root?): " << c.name << "\n";
                continue;
            }
        }
        else
        {
            limit = "trap '' XFSZ; ulimit -f " + juce::String ((c.nearTheEnd ? size - 1024 : size / 2) / 512) + " && ";
        }
        ASSERT_TRUE (where.getChildFile (c.file).replaceWithText ("old contents")) << c.name;

        juce::StringArray command { "sh", "-c", limit + "exec \"$0\" \"$@\"", TARV_RENDER_PATH };
        command.addArray (arguments (where));
        const auto result = runCommand (command);

        EXPECT_EQ (result.exitCode, 1) << c.name << ": " << result.output;
        EXPECT_TRUE (result.output.contains (juce::String (c.file) + "\": " + c.expected))
            << c.name << ": " << result.output;
        EXPECT_EQ (where.getChildFile (c.file).loadFileAsString(), "old contents") << c.name;
        juce::StringArray left;
        for (const auto& entry : juce::RangedDirectoryIterator (where, false, ".*", juce::File::findFiles))
            left.add (entry.getFile().getFileName());
        EXPECT_TRUE (left.isEmpty()) << c.name << ": left " << left.joinIntoString (", ");
    }
}

// An interrupt (Ctrl-C) or a kill during a render takes the temporary file
// with it: the program ends by the signal, and the old output stays.
TEST (OutputFiles, AnInterruptedRenderLeavesNoTemporaryFile)
{
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        ScratchFolder folder;
        writeSilentWav (folder.file ("long.wav"), 20 * 60 * 48000, rate);
        folder.file ("out.wav").replaceWithText ("old contents");
        const auto before = folder.names();

        // Started with both signals at their default, as from a terminal.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);
        const auto input = folder.path ("long.wav").toStdString(), output = folder.path ("out.wav").toStdString();
        std::vector<char*> argv { const_cast<char*> (TARV_RENDER_PATH), const_cast<char*> (input.c_str()),
                                  const_cast<char*> (output.c_str()), const_cast<char*> ("--quiet"), nullptr };
        pid_t child = 0;
        ASSERT_EQ (posix_spawn (&child, TARV_RENDER_PATH, nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy (&attributes);

        // The signal goes once the hidden temporary file is there.
        bool started = false;
        for (int i = 0; i < 1000 && ! started; ++i)
        {
            started = folder.names().size() > before.size();
            if (! started)
                juce::Thread::sleep (10);
        }
        EXPECT_TRUE (started) << "no temporary file appeared";
        kill (child, signalNumber);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);

        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber)
            << "ends by signal " << signalNumber << ", status " << status;
        EXPECT_EQ (folder.names(), before) << "signal " << signalNumber;
        EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "old contents") << "signal " << signalNumber;
    }
}
} // namespace

namespace
{
/** What a program printed, standard error included, and whether it ran. */
CommandResult runShell (const juce::String& script) { return runCommand ({ "sh", "-c", script }); }

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

/** The little-endian 16-bit field at offset. */
int field16 (const juce::MemoryBlock& bytes, size_t offset)
{
    return static_cast<unsigned char> (bytes[offset]) | static_cast<unsigned char> (bytes[offset + 1]) << 8;
}
} // namespace

// A float WAV carries the extensible "fmt " (tag 0xFFFE, the float subformat
// and a channel mask), as ffmpeg writes one, whether its length was known
// (RIFF) or not (RF64 that stayed under 4 GB). ffmpeg reads it without a
// word and sox reads every sample. sox 14.4.2 prints "missing extended part
// of fmt chunk" for every float WAV, its own and ffmpeg's too, so that one
// line alone is allowed from it.
TEST (OutputFiles, FloatWavsHaveTheExtensibleHeaderThatSoxAndFfmpegRead)
{
    struct Case
    {
        const char* name;
        int numChannels;
        bool throughAPipe;
        int channelMask;
    };
    const Case cases[] {
        { "stereo", 2, false, 0x3 },
        { "mono", 1, false, 0x4 },
        { "stereo of unknown length, from a pipe", 2, true, 0x3 },
    };
    const bool sox = haveProgram ("sox"), ffmpeg = haveProgram ("ffmpeg");
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (c.numChannels, 4800), rate, 16);
        const auto render = c.throughAPipe
                                ? runShell ("cat " + quoted (folder.file ("in.wav")) + " | '" + TARV_RENDER_PATH
                                            + "' /dev/stdin " + quoted (folder.file ("out.wav")) + " -q")
                                : runRender ({ folder.path ("in.wav"), folder.path ("out.wav"), "-q" });
        ASSERT_EQ (render.exitCode, 0) << c.name << ": " << render.output;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.file ("out.wav").loadFileAsData (bytes));
        // "fmt " starts in the first 200 bytes (RF64 that stayed small has a
        // JUNK chunk before it); the fields read below end 34 bytes after it.
        constexpr size_t headerWindow = 200;
        ASSERT_GT (bytes.getSize(), headerWindow + 34);
        const auto* begin = static_cast<const char*> (bytes.getData());
        const std::string_view fmtId = "fmt ";
        const auto fmt =
            static_cast<size_t> (std::search (begin, begin + headerWindow, fmtId.begin(), fmtId.end()) - begin);
        ASSERT_LT (fmt, headerWindow) << c.name << ": no fmt chunk";
        EXPECT_EQ (field16 (bytes, fmt + 4), 40) << c.name << ": the fmt chunk's size";
        EXPECT_EQ (field16 (bytes, fmt + 8), 0xfffe) << c.name << ": WAVE_FORMAT_EXTENSIBLE";
        EXPECT_EQ (field16 (bytes, fmt + 10), c.numChannels) << c.name;
        EXPECT_EQ (field16 (bytes, fmt + 24), 22) << c.name << ": the size of the extension";
        EXPECT_EQ (field16 (bytes, fmt + 26), 32) << c.name << ": valid bits";
        EXPECT_EQ (field16 (bytes, fmt + 28), c.channelMask) << c.name;
        EXPECT_EQ (field16 (bytes, fmt + 32), 3) << c.name << ": the IEEE float subformat";

        if (ffmpeg)
        {
            const auto read =
                runShell ("ffmpeg -nostdin -v warning -i " + quoted (folder.file ("out.wav")) + " -f null -");
            EXPECT_EQ (read.exitCode, 0) << c.name;
            EXPECT_TRUE (read.output.isEmpty()) << c.name << ": ffmpeg said " << read.output;
        }
        else
            std::cout << "skipped (no ffmpeg): " << c.name << "\n";

        if (sox)
        {
            const auto read = runShell ("sox " + quoted (folder.file ("out.wav")) + " -n stat 2>&1");
            EXPECT_EQ (read.exitCode, 0) << c.name;
            EXPECT_EQ (read.output.fromFirstOccurrenceOf ("Samples read:", false, false).trim().getLargeIntValue(),
                       4800 * c.numChannels)
                << c.name << ": " << read.output;
            juce::StringArray lines;
            lines.addLines (read.output);
            for (const auto& line : lines)
            {
                if (line.contains ("WARN") || line.contains ("FAIL"))
                {
                    EXPECT_TRUE (line.contains ("wave header missing extended part of fmt chunk"))
                        << c.name << ": sox said " << line;
                }
            }
        }
        else
            std::cout << "skipped (no sox): " << c.name << "\n";
    }
}
