#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tarv::render::testing;

// Every failure exits non-zero, names the culprit, and leaves the folder as
// it was: no output and no temporary file beside it.
TEST (CommandLine, ErrorsNameTheCulpritAndLeaveNoOutput)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments; // "@name" stands for the file name in the scratch folder
        std::vector<const char*> expected;
    };
    const Case cases[] {
        { "missing input", { "@missing.wav", "@out.wav" }, { "missing.wav", "does not exist" } },
        { "input is a folder", { "@folder.wav", "@out.wav" }, { "folder.wav", "is a folder" } },
        { "content no reader takes",
          { "@text.wav", "@out.wav" },
          { "text.wav", "cannot read input", "not a WAV, AIFF, FLAC, Ogg (Vorbis or Opus) or MP3 file",
            "starts with 6e 6f 74 20 61 75 64 69 (\"not audi\")" } },
        { "an MP3 under a WAV name", { "@song.wav", "@out.wav" }, { "song.wav", "looks like an MP3 file" } },
        { "a WAV header without its chunks",
          { "@broken.wav", "@out.wav" },
          { "broken.wav", "first bytes announce WAV, but its header is damaged" } },
        { "Ogg that holds Opus",
          { "@voice.ogg", "@out.wav" },
          { "voice.ogg", "first bytes announce Ogg,", "looks like an Ogg Opus file" } },
        { "input below the plug-in's rates",
          { "@low.wav", "@out.wav" },
          { "low.wav", "4000 Hz", "8000 to 384000 Hz", "sox \"low.wav\" -r 8000" } },
        { "input above the plug-in's rates",
          { "@high.wav", "@out.wav" },
          { "high.wav", "768000 Hz", "8000 to 384000 Hz", "sox \"high.wav\" -r 384000" } },
        { "demo rate below the plug-in's",
          { "--demo", "@out.wav", "--rate", "4000" },
          { "--rate 4000", "8000 to 384000 Hz" } },
        { "demo rate above the plug-in's",
          { "--demo", "@out.wav", "--rate", "768000" },
          { "--rate 768000", "8000 to 384000 Hz" } },
        { "FLAC at a rate it cannot take", { "@odd-rate.wav", "@out.flac" }, { "out.flac", "96001 Hz", "-r 96000" } },
        { "file cut short, --strict",
          { "@cut.wav", "@out.wav", "--strict" },
          { "cut.wav", "ends before its header says", "promises 0.100 s (4800 frames)", "--strict" } },
        { "three channels", { "@three.wav", "@out.wav" }, { "three.wav", "3 channels", "mono or stereo" } },
        { "unknown parameter",
          { "@in.wav", "@out.wav", "--at", "0.1", "tighen", "40" },
          { "unknown parameter \"tighen\"", "capture, start", "roomTone" } },
        { "value out of range",
          { "@in.wav", "@out.wav", "--at", "0.1", "tighten", "150" },
          { "\"tighten\"", "outside its range 0 to 100" } },
        { "malformed score line",
          { "@in.wav", "@out.wav", "--score", "@bad-score.txt" },
          { "bad-score.txt:3", "bad time \"soon\"" } },
        { "NUL byte in a score",
          { "@in.wav", "@out.wav", "--score", "@nul-score.txt" },
          { "nul-score.txt:2", "a NUL byte" } },
        { "missing score", { "@in.wav", "@out.wav", "--score", "@nothing.txt" }, { "nothing.txt", "does not exist" } },
        { "output folder missing", { "@in.wav", "@no-such-folder/out.wav" }, { "no-such-folder", "does not exist" } },
        { "output is a folder", { "@in.wav", "@folder.wav" }, { "folder.wav", "is a folder" } },
        { "unknown output format", { "@in.wav", "@out.mp3" }, { "out.mp3", "unknown output format" } },
        { "bit depth the format lacks", { "@in.wav", "@out.flac", "--bits", "32" }, { "32-bit", "--bits 16 or 24" } },
        { "plot that is not a PNG", { "@in.wav", "@out.wav", "--plot", "@plot.jpg" }, { "plot.jpg", ".png" } },
        { "rate that is not the file's",
          { "@in.wav", "@out.wav", "--rate", "44100" },
          { "--rate 44100", "48000 Hz", "does not resample" } },
        { "unknown option", { "@in.wav", "@out.wav", "--loud" }, { "unknown option \"--loud\"", "--help" } },
        { "no output named", { "@in.wav" }, { "expected an input and an output file" } },
        { "bad block size",
          { "@in.wav", "@out.wav", "--block", "0" },
          { "--block takes a whole number from 1 to 65536" } },
    };

    for (const auto& c : cases)
    {
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (2, 4800), 48000.0);
        writeWav (folder.file ("three.wav"), noise (3, 480), 48000.0);
        folder.file ("text.wav").replaceWithText ("not audio at all");
        folder.file ("song.wav").replaceWithData ("ID3\x04\0\0\0\0\0\0", 10);
        folder.file ("broken.wav").replaceWithData ("RIFF\x04\0\0\0WAVE", 12);
        folder.file ("voice.ogg")
            .replaceWithData ("OggS\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0OpusHead\x01\x02", 38);
        writeWav (folder.file ("low.wav"), noise (1, 40), 4000.0, 16);
        writeWav (folder.file ("high.wav"), noise (1, 7680), 768000.0, 16);
        writeWav (folder.file ("odd-rate.wav"), noise (1, 960), 96001.0, 16);
        writeWav (folder.file ("whole.wav"), noise (2, 4800), 48000.0, 16);
        copyFirstBytes (folder.file ("whole.wav"), folder.file ("cut.wav"), folder.file ("whole.wav").getSize() / 2);
        folder.file ("bad-score.txt").replaceWithText ("0 tighten 10\n# fine so far\nsoon capture on\n");
        folder.file ("nul-score.txt").replaceWithData ("0 tighten 10\n1 tighten\0 20\n3 capture on\n", 39);
        folder.file ("folder.wav").createDirectory();
        const auto before = folder.names();

        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? folder.path (argument.substring (1)) : argument);
        const auto result = runRender (arguments);

        EXPECT_NE (result.exitCode, 0) << c.name;
        for (const char* part : c.expected)
            EXPECT_TRUE (result.output.contains (part)) << c.name << ": expected \"" << part << "\" in\n"
                                                        << result.output;
        EXPECT_EQ (folder.names(), before) << c.name << ": the folder changed";
    }
}

TEST (CommandLine, MonoInGivesMonoOutAtTheSameRateAndLength)
{
    ScratchFolder folder;
    writeWav (folder.file ("mono.wav"), noise (1, 4410), 44100.0, 16);

    const auto result = runRender ({ folder.path ("mono.wav"), folder.path ("out.wav"), "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.isEmpty()) << "--quiet prints nothing: " << result.output;

    const auto reader = openAudio (folder.file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 4410);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData) << "32-bit float WAV by default";
}

TEST (CommandLine, BitsOptionPicksTheSampleFormat)
{
    struct Case
    {
        const char* output;
        const char* bits;
        unsigned int expectedBits;
        bool floatingPoint;
    };
    const Case cases[] {
        { "out16.wav", "16", 16, false },
        { "out24.wav", "24", 24, false },
        { "out.aiff", nullptr, 24, false }, // AIFF and FLAC have no float samples: 24-bit by default
        { "out.flac", "16", 16, false },
    };
    ScratchFolder folder;
    writeWav (folder.file ("in.wav"), noise (2, 4800), 48000.0);
    for (const auto& c : cases)
    {
        juce::StringArray arguments { folder.path ("in.wav"), folder.path (c.output), "--quiet" };
        if (c.bits != nullptr)
            arguments.addArray (juce::StringArray { "--bits", c.bits });
        const auto result = runRender (arguments);
        ASSERT_EQ (result.exitCode, 0) << c.output << ": " << result.output;

        const auto reader = openAudio (folder.file (c.output));
        ASSERT_NE (reader, nullptr) << c.output;
        EXPECT_EQ (reader->bitsPerSample, c.expectedBits) << c.output;
        EXPECT_EQ (reader->usesFloatingPointData, c.floatingPoint) << c.output;
        EXPECT_EQ (reader->numChannels, 2u) << c.output;
    }
}

TEST (CommandLine, DemoRendersTheSameBytesEveryTime)
{
    ScratchFolder folder;
    for (const char* name : { "first.wav", "second.wav" })
    {
        const auto result = runRender ({ "--demo", folder.path (name), "--quiet" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    juce::MemoryBlock first, second;
    ASSERT_TRUE (folder.file ("first.wav").loadFileAsData (first));
    ASSERT_TRUE (folder.file ("second.wav").loadFileAsData (second));
    EXPECT_GT (first.getSize(), 1000000u) << "8 s of 32-bit stereo at 48 kHz is about 3 MB";
    EXPECT_TRUE (first == second);

    const auto reader = openAudio (folder.file ("first.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 384000); // 16 beats at 120 BPM: 8 s at 48 kHz
}

TEST (CommandLine, PlotIsAPngOfTheRender)
{
    ScratchFolder folder;
    const auto result =
        runRender ({ "--demo", folder.path ("demo.wav"), "--rate", "8000", "--plot", folder.path ("demo.png") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("demo.png")) << "the summary says where the picture is";

    const auto image = juce::ImageFileFormat::loadFrom (folder.file ("demo.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 900);
}

// Entries that cannot do anything still render, with a warning that says why.
TEST (CommandLine, WarnsAboutScoreEntriesThatDoNothing)
{
    struct Case
    {
        juce::StringArray at;
        const char* expected;
    };
    const Case cases[] {
        { { "3", "capture", "on" }, "warning: --at 3 capture on comes after the end of the audio (0.100 s)" },
        { { "0", "capture", "on" }, "warning: the capture at 0.000 s started no loop (capture on in the first block" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (2, 4800), 48000.0); // 0.1 s
        juce::StringArray arguments { folder.path ("in.wav"), folder.path ("out.wav"), "--at" };
        arguments.addArray (c.at);
        const auto result = runRender (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (c.expected)) << result.output;
        EXPECT_TRUE (folder.file ("out.wav").existsAsFile());
    }
}
} // namespace
