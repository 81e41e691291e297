/*
 * Drives the renderer from the outside, as a user at a shell would, and judges it by its exit
 * code, the text it prints and the files it leaves. Where a test needs input it first writes small
 * files into a ScratchFolder; the arguments then go to runRender, and any output of interest is
 * reopened and inspected. Several tests walk a table of cases, so new behaviour is mostly covered
 * by adding a row. Printed text is matched by substring, so rewording a message in the renderer
 * means changing the strings here too. The tests share helpers but no state, and can run in any
 * order.
 */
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
    // One failing command line and the parts its message must hold.
    struct Case
    {
        const char* name;
        juce::StringArray arguments; // "@name" stands for the file name in the scratch folder
        // Each part is searched for on its own in the whole output, so their order is not checked,
        // and a message may say more than is listed.
        std::vector<const char*> expected;
    };
    // The files these rows name are written in the loop below, so a row with a new input needs its
    // fixture added there. The names missing.wav, nothing.txt and no-such-folder must stay
    // uncreated, because their absence is what those rows test.
    const Case cases[] {
        { "missing input", { "@missing.wav", "@out.wav" }, { "missing.wav", "does not exist" } },
        { "input is a folder", { "@folder.wav", "@out.wav" }, { "folder.wav", "is a folder" } },
        { "content no reader takes",
          { "@text.wav", "@out.wav" },
          { "text.wav", "cannot read input", "not a WAV, AIFF, FLAC, Ogg (Vorbis or Opus) or MP3 file",
            "starts with 6e 6f 74 20 61 75 64 69 (\"not audi\")" } },
        { "an MP3 under a WAV name",
          { "@song.wav", "@out.wav" },
          { "song.wav", "looks like an MP3 file",
            "if another program plays it, convert it to WAV first, for example: ffmpeg -i \"song.wav\" -c:a "
            "pcm_f32le \"song-pcm.wav\"" } },
        { "an M4A",
          { "@clip.m4a", "@out.wav" },
          { "clip.m4a", "looks like an MP4 or M4A file", "ffmpeg -i \"clip.m4a\" -c:a pcm_f32le \"clip.wav\"" } },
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
        { "near miss of a parameter",
          { "@in.wav", "@out.wav", "--at", "0.1", "Capure", "on" },
          { "unknown parameter \"Capure\" (did you mean \"capture\"?)" } },
        { "host tempo out of range",
          { "@in.wav", "@out.wav", "--at", "0", "tempo-host", "400" },
          { "value 400 for \"tempo-host\" is outside its range 30 to 300" } },
        { "time that is not a number",
          { "@in.wav", "@out.wav", "--at", "2x", "capture", "on" },
          { "bad time \"2x\": \"2x\" is not a number" } },
        { "gain that is not a number", { "@in.wav", "@out.wav", "--gain", "loud" }, { "--gain takes decibels" } },
        { "gain out of range",
          { "@in.wav", "@out.wav", "--gain", "30" },
          { "--gain 30 is outside its range -60 to +24 dB" } },
    };

    for (const auto& c : cases)
    {
        // Every row gets its own ScratchFolder with the full set of fixtures, so that a file left
        // behind by one row cannot upset the folder comparison of the next.
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (2, 4800), 48000.0);
        writeWav (folder.file ("three.wav"), noise (3, 480), 48000.0);
        // The expected message quotes the first eight bytes of this text: "not audi" is 6e 6f 74
        // 20 61 75 64 69 in hex. Changing the text means changing that row.
        folder.file ("text.wav").replaceWithText ("not audio at all");
        // Ten bytes are enough to look like an MP3: the ID3 mark and the rest of an otherwise zero
        // tag header. The length is passed explicitly because the data holds zero bytes, which
        // would end a C string early; the other binary fixtures do the same.
        folder.file ("song.wav").replaceWithData ("ID3\x04\0\0\0\0\0\0", 10);
        // A RIFF header whose little-endian size, 4, covers just the word WAVE. The first bytes
        // are therefore right for a WAV file, but no format or data chunk follows.
        folder.file ("broken.wav").replaceWithData ("RIFF\x04\0\0\0WAVE", 12);
        // The literal is split after \x1c on purpose. A hex escape takes in every hex digit that
        // follows it, so the "f" of "ftyp" would otherwise become part of the escape.
        folder.file ("clip.m4a")
            .replaceWithData ("\0\0\0\x1c"
                              "ftypM4A \0\0\0\0",
                              16);
        // A single Ogg page header followed by the start of an OpusHead packet. It is the packet,
        // not the OggS mark, that tells Opus from Vorbis.
        folder.file ("voice.ogg")
            .replaceWithData ("OggS\0\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0OpusHead\x01\x02", 38);
        // The frame counts of this file and the next two follow their rates, so that each lasts
        // about 10 ms: 40 / 4000, 7680 / 768000 and 960 / 96001.
        writeWav (folder.file ("low.wav"), noise (1, 40), 4000.0, 16);
        writeWav (folder.file ("high.wav"), noise (1, 7680), 768000.0, 16);
        writeWav (folder.file ("odd-rate.wav"), noise (1, 960), 96001.0, 16);
        writeWav (folder.file ("whole.wav"), noise (2, 4800), 48000.0, 16);
        // The 16-bit stereo original holds 4800 x 2 x 2 = 19200 bytes of samples. Half the file
        // keeps the header intact, so it still promises 4800 frames, or 0.100 s, while fewer than
        // half of them are there.
        copyFirstBytes (folder.file ("whole.wav"), folder.file ("cut.wav"), folder.file ("whole.wav").getSize() / 2);
        // The comment line counts as a line, so the bad time "soon" is reported at
        // bad-score.txt:3.
        folder.file ("bad-score.txt").replaceWithText ("0 tighten 10\n# fine so far\nsoon capture on\n");
        // The zero byte sits in the second line, which is the line number the message has to give.
        folder.file ("nul-score.txt").replaceWithData ("0 tighten 10\n1 tighten\0 20\n3 capture on\n", 39);
        // A directory with an audio file's name, used both as an input and as an output, so that
        // the extension alone cannot settle what it is.
        folder.file ("folder.wav").createDirectory();
        // Taken after the last fixture is written and before the program runs, so any difference
        // later is the program's doing.
        const auto before = folder.names();

        juce::StringArray arguments;
        // "@out.wav" becomes the path of out.wav in this row's folder, while options and values
        // such as "--rate" or "4000" pass through unchanged. A literal argument that starts with
        // "@" therefore cannot be written in the table.
        for (const auto& argument : c.arguments)
            arguments.add (argument.startsWith ("@") ? folder.path (argument.substring (1)) : argument);
        const auto result = runRender (arguments);

        // These are EXPECT checks rather than ASSERT, so one bad row does not stop the rows after
        // it. The row's name in each message tells which one failed.
        EXPECT_NE (result.exitCode, 0) << c.name;
        for (const char* part : c.expected)
            EXPECT_TRUE (result.output.contains (part)) << c.name << ": expected \"" << part << "\" in\n"
                                                        << result.output;
        // Catches a finished output as well as a partial or temporary file that a failed run did
        // not remove.
        EXPECT_EQ (folder.names(), before) << c.name << ": the folder changed";
    }
}

// The input is 16-bit and the output is expected to be 32-bit float, which shows that the default
// sample format does not follow the input's, whereas channel count, rate and length do.
TEST (CommandLine, MonoInGivesMonoOutAtTheSameRateAndLength)
{
    ScratchFolder folder;
    writeWav (folder.file ("mono.wav"), noise (1, 4410), 44100.0, 16);

    const auto result = runRender ({ folder.path ("mono.wav"), folder.path ("out.wav"), "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // With --quiet a successful run has nothing to say, so a stray line of any kind fails here.
    EXPECT_TRUE (result.output.isEmpty()) << "--quiet prints nothing: " << result.output;

    const auto reader = openAudio (folder.file ("out.wav"));
    // The reader is dereferenced below, so a null one has to end the test here.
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
        // Null leaves --bits out of the command, which tests the default of the format.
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
    // One folder serves all the rows, since each writes an output of a different name and the
    // input is only read.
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

// The files are compared whole, header included, so anything that varies between runs, such as an
// unseeded random source or a time stamp in the file, would fail this test.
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
    // Two empty or header-only files would also be equal, so the size is checked first. The full
    // render holds 384000 frames x 2 channels x 4 bytes = 3072000 bytes of samples.
    EXPECT_GT (first.getSize(), 1000000u) << "8 s of 32-bit stereo at 48 kHz is about 3 MB";
    EXPECT_TRUE (first == second);

    const auto reader = openAudio (folder.file ("first.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 384000); // 16 beats at 120 BPM: 8 s at 48 kHz
}

// The demo is rendered at 8000 Hz, the lowest rate the program accepts, which leaves it a sixth of
// the samples to process compared with 48 kHz.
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

// Entries that cannot do anything, and captures that loop silence or less
// than a whole loop, still render, with a warning that says why.
TEST (CommandLine, WarnsAboutScoreEntriesThatDoNothing)
{
    struct Case
    {
        const char* input;    // in.wav: 0.1 s of noise; late.wav: 0.6 s of silence, then 0.1 s of noise
        juce::StringArray at; // TIME PARAMETER VALUE, one or more
        const char* expected;
    };
    // The times in the messages are block starts, not the times asked for. With blocks of 512 at
    // 48 kHz, 0.55 s is sample 26400, in the block from 26112, or 0.544 s. In the last row the
    // release at 0.66 s lands on 31232 (0.651 s) and the second capture at 0.68 s on 32256 (0.672
    // s). The 1024 samples between them are the 0.021 s that the warning gives.
    const Case cases[] {
        { "in.wav", { "3", "capture", "on" }, "warning: --at 3 capture on comes after the end of the audio (0.100 s)" },
        { "in.wav",
          { "0", "capture", "on" },
          "warning: the capture at 0.000 s started no loop: capture on in the first block waits until capture has "
          "been off" },
        // 0.05 s falls in the block that starts at 2048, and so does 0.051 s.
        { "in.wav",
          { "0.05", "capture", "on", "0.051", "capture", "off" },
          "warning: the capture at 0.043 s started no loop: released in the same block" },
        // The default loop is a quarter note at 120 BPM, 500 ms.
        { "in.wav",
          { "0.05", "capture", "on" },
          "warning: the capture at 0.043 s: only 0.043 s of audio had been recorded since the start, less than the "
          "500 ms loop" },
        { "late.wav",
          { "0.55", "capture", "on" },
          "warning: the capture at 0.544 s: the 500 ms before it hold only silence" },
        { "late.wav",
          { "0.65", "capture", "on", "0.66", "capture", "off", "0.68", "capture", "on" },
          "warning: the capture at 0.672 s: only 0.021 s of audio had been recorded since the release at 0.651 s" },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        writeWav (folder.file ("in.wav"), noise (2, 4800), 48000.0); // 0.1 s
        // 33600 samples are 0.7 s, and the noise goes in from 28800, which is 0.6 s. The buffer
        // must be cleared first because a new AudioBuffer's contents are undefined, and the row
        // about silence needs true zeros.
        juce::AudioBuffer<float> late (2, 33600);
        late.clear();
        late.copyFrom (0, 28800, noise (2, 4800), 0, 0, 4800);
        late.copyFrom (1, 28800, noise (2, 4800), 1, 0, 4800);
        writeWav (folder.file ("late.wav"), late, 48000.0);

        juce::StringArray arguments { folder.path (c.input), folder.path ("out.wav") };
        // Takes the list three strings at a time and puts "--at" before each group, so six strings
        // give two score entries. An incomplete group at the end would be dropped without notice.
        for (int i = 0; i + 2 < c.at.size(); i += 3)
            arguments.addArray (juce::StringArray { "--at", c.at[i], c.at[i + 1], c.at[i + 2] });
        const auto result = runRender (arguments);
        // A warning is not a failure: the exit code stays zero and the output file is still
        // written.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (c.expected)) << c.expected << "\nnot in:\n" << result.output;
        EXPECT_TRUE (folder.file ("out.wav").existsAsFile());
    }
}

/** Standard output alone: the report, without the warnings. */
CommandResult runRenderForStandardOutput (const juce::StringArray& arguments)
{
    // The shell is there only to discard standard error. The first word after the script becomes
    // $0, here the renderer's path, and the rest become "$@", whose quotes keep an argument with
    // spaces in one piece. Because of exec the renderer replaces the shell, so the exit code is
    // its own.
    juce::StringArray command { "sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null", TARV_RENDER_PATH };
    command.addArray (arguments);
    return runCommand (command);
}

/** The demo with every effect at 0.5. */
juce::StringArray everyEffectDemo (const juce::String& output)
{
    // These entries add to the demo's built-in score rather than replace it: the capture and the
    // tighten sweep still appear in the reports expected below.
    juce::StringArray arguments { "--demo", output };
    for (const char* effect : { "crush", "drive", "chorus", "phaser", "delay", "room" })
        arguments.addArray (juce::StringArray { "--at", "0", effect, "0.5" });
    return arguments;
}

/** That with the output at its top, +6 dB: a render that goes over full scale. */
juce::StringArray hotDemo (const juce::String& output)
{
    // Clipping tests build on this one, so it has to stay over full scale: without the extra 6 dB
    // the same render peaks at -1.4 dBFS.
    auto arguments = everyEffectDemo (output);
    arguments.addArray (juce::StringArray { "--at", "0", "output", "6" });
    return arguments;
}

TEST (CommandLine, ReportGivesFormatsLengthCapturesTightenAndLevels)
{
    struct Case
    {
        const char* name;
        bool hot; // the output at +6 dB
        juce::StringArray extra;
        std::vector<const char*> expected;
        // Text that must not appear. The expected list alone would not notice a needless warning.
        std::vector<const char*> absent;
    };
    // Captures are reported at the start of their block: beat 4 is sample 96000, in the block from
    // 95744, or 1.995 s. Tighten moves keep their score time: 32 steps of 75 / 32 = 2.34 %, spaced
    // 62.5 ms apart, run from 3.0625 s to 5 s. The exact size of the overs is left open by
    // matching just the plus sign after "Peak:".
    const Case cases[] {
        { "every effect at 0.5, 16-bit, within full scale",
          false,
          { "--bits", "16" },
          { "Peak:    -1.4 dBFS, 0 samples over 0 dBFS\n" },
          { "clipped", "warning" } },
        { "float output keeps its overs",
          true,
          {},
          { "Input:   built-in demo (synthesised)", "(WAV file, 32-bit float)",
            "Length:  8.000 s, 384000 frames at 48000 Hz, stereo",
            "Capture: at 1.995 s, loop 1000.0 ms, released at 5.995 s",
            "Tighten: 2.3 % to 75.0 % from 3.062 s to 5.000 s (32 moves)", "Peak:    +",
            "samples over 0 dBFS (kept, float output)" },
          { "clipped", "warning" } },
        { "integer output clips, with a warning",
          true,
          { "--bits", "16" },
          { "(WAV file, 16-bit)", "samples over 0 dBFS (clipped)", "warning: ", "samples were over 0 dBFS (peak +",
            "clipped in the WAV file, 16-bit output; lower the level with --gain -", "or write 32-bit float WAV" },
          {} },
        { "enough gain leaves nothing to clip",
          true,
          { "--bits", "16", "--gain", "-6dB" },
          { "after --gain -6.0 dB, 0 samples over 0 dBFS\n" },
          { "clipped", "warning" } },
    };
    for (const auto& c : cases)
    {
        ScratchFolder folder;
        auto arguments = c.hot ? hotDemo (folder.path ("out.wav")) : everyEffectDemo (folder.path ("out.wav"));
        arguments.addArray (c.extra);
        const auto result = runRender (arguments);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        for (const char* part : c.expected)
            EXPECT_TRUE (result.output.contains (part)) << c.name << ": expected \"" << part << "\" in\n"
                                                        << result.output;
        for (const char* part : c.absent)
            EXPECT_FALSE (result.output.contains (part)) << c.name << ": unexpected \"" << part << "\" in\n"
                                                         << result.output;
    }
}

// The gain that the clipping warning suggests is enough, and not more than
// a tenth of a decibel or two beyond what was needed.
TEST (CommandLine, TheSuggestedGainLeavesNothingToClip)
{
    ScratchFolder folder;
    auto arguments = hotDemo (folder.path ("out.wav"));
    arguments.addArray (juce::StringArray { "--bits", "24" });
    const auto clipped = runRender (arguments);
    ASSERT_EQ (clipped.exitCode, 0) << clipped.output;
    // Cuts out the number between the fixed phrase and the next space. If the phrase is missing
    // the result is an empty string, which the next check rejects before it can be passed on as a
    // gain.
    const auto gain = clipped.output.fromFirstOccurrenceOf ("lower the level with --gain ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (gain.startsWith ("-")) << clipped.output;

    // The second run repeats the first with the gain added, and writes over the same out.wav.
    arguments.addArray (juce::StringArray { "--gain", gain });
    const auto cured = runRender (arguments);
    ASSERT_EQ (cured.exitCode, 0) << cured.output;
    // The leading comma matters: without it "120 samples over 0 dBFS" would match as well.
    EXPECT_TRUE (cured.output.contains (", 0 samples over 0 dBFS")) << cured.output;
    EXPECT_FALSE (cured.output.contains ("warning")) << cured.output;
    // getDoubleValue reads the number at the start of the text and ignores what follows. If
    // "Peak:" were missing it would give 0, which fails the check below instead of passing unseen.
    const auto peak = cured.output.fromFirstOccurrenceOf ("Peak:", false, false).trim().getDoubleValue();
    EXPECT_LT (peak, 0.0) << cured.output;
    // The lower bound keeps the suggestion tight: a gain that cut far more than needed would also
    // stop the clipping, but would fail here.
    EXPECT_GE (peak, -0.3) << cured.output;
}

// The FLAC file written by the first run is the input of the second, so the same file is named
// once as an output and once as an input. Without --bits it gets 24 bits, although its source had
// 16.
TEST (CommandLine, InputFormatIsNamedAsTheReaderSawIt)
{
    ScratchFolder folder;
    writeWav (folder.file ("in16.wav"), noise (1, 4800), 48000.0, 16);
    const auto result = runRender ({ folder.path ("in16.wav"), folder.path ("out.flac") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("in16.wav (WAV (Microsoft), Signed 16 bit PCM)")) << result.output;
    EXPECT_TRUE (result.output.contains ("out.flac (FLAC file, 24-bit)")) << result.output;
    EXPECT_TRUE (result.output.contains ("Captures: none")) << result.output;

    const auto again = runRender ({ folder.path ("out.flac"), folder.path ("again.wav") });
    EXPECT_TRUE (again.output.contains ("out.flac (FLAC, 24-bit)")) << again.output;
}

// This render clips, so it also prints a warning. runRender's output would include that text and
// no longer parse as JSON, which is why standard output is captured alone.
TEST (CommandLine, JsonReportIsOneObjectOnStandardOutput)
{
    ScratchFolder folder;
    auto arguments = hotDemo (folder.path ("hot.wav"));
    arguments.addArray (juce::StringArray { "--bits", "24", "--json", "--quiet" });
    const auto result = runRenderForStandardOutput (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The final newline is trimmed first, so any newline still found means that the report spans
    // several lines.
    EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << "one line: " << result.output;

    const auto report = juce::JSON::parse (result.output);
    ASSERT_TRUE (report.isObject()) << result.output;
    EXPECT_EQ (report["input"].toString(), "built-in demo");
    EXPECT_EQ (report["outputFormat"].toString(), "WAV file, 24-bit");
    EXPECT_EQ (static_cast<double> (report["sampleRate"]), 48000.0);
    EXPECT_EQ (static_cast<int> (report["channels"]), 2);
    EXPECT_EQ (static_cast<juce::int64> (report["frames"]), 384000);
    EXPECT_GT (static_cast<double> (report["peakDbfs"]), 0.0);
    EXPECT_GT (static_cast<juce::int64> (report["samplesOver0dBFS"]), 0);
    EXPECT_TRUE (static_cast<bool> (report["clipped"]));
    ASSERT_EQ (report["captures"].size(), 1);
    EXPECT_NEAR (static_cast<double> (report["captures"][0]["at"]), 1.995, 0.001);
    EXPECT_NEAR (static_cast<double> (report["captures"][0]["releasedAt"]), 5.995, 0.001);
    EXPECT_EQ (static_cast<double> (report["captures"][0]["loopMs"]), 1000.0);
    EXPECT_EQ (report["captures"][0]["warnings"].size(), 0);
    // The size is asserted before the last move is read at index 31.
    ASSERT_EQ (report["tighten"].size(), 32);
    // The first step is 75 / 32 = 2.34375 %. The report rounds it to two decimals, so it can be
    // compared exactly.
    EXPECT_EQ (static_cast<double> (report["tighten"][0]["percent"]), 2.34);
    EXPECT_EQ (static_cast<double> (report["tighten"][31]["percent"]), 75.0);
}

TEST (CommandLine, GainAppliesAfterThePluginAndZeroChangesNoBit)
{
    ScratchFolder folder;
    writeWav (folder.file ("in.wav"), noise (2, 9600), 48000.0);
    // All three renders share this score and so differ in their gain alone. The capture comes
    // before a full default loop has been recorded, which at most brings a warning and does not
    // change the exit code.
    const juce::StringArray score { "--at", "0.1", "capture", "on", "--at", "0", "room", "0.4", "-q" };
    // Returns just the exit code; a failed render shows up as a non-zero value in the assertions
    // below.
    const auto render = [&] (const char* output, juce::StringArray extra)
    {
        juce::StringArray arguments { folder.path ("in.wav"), folder.path (output) };
        arguments.addArray (score);
        arguments.addArray (extra);
        return runRender (arguments).exitCode;
    };
    ASSERT_EQ (render ("plain.wav", {}), 0);
    ASSERT_EQ (render ("zero.wav", { "--gain", "0" }), 0);
    ASSERT_EQ (render ("down.wav", { "--gain", "-6.5" }), 0);

    juce::MemoryBlock plainBytes, zeroBytes;
    ASSERT_TRUE (folder.file ("plain.wav").loadFileAsData (plainBytes));
    ASSERT_TRUE (folder.file ("zero.wav").loadFileAsData (zeroBytes));
    EXPECT_TRUE (plainBytes == zeroBytes) << "--gain 0 writes the same bytes";

    const auto plain = readAudio (folder.file ("plain.wav"));
    const auto down = readAudio (folder.file ("down.wav"));
    // The loop below indexes both buffers by the length of plain, so unequal lengths must stop the
    // test here.
    ASSERT_EQ (down.getNumSamples(), plain.getNumSamples());
    // The product is compared for exact equality, which works because the default output is 32-bit
    // float and stores each sample unrounded. The gain has to stay a float: computed in double,
    // the products could differ in the last bit.
    const float gain = juce::Decibels::decibelsToGain (-6.5f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (down.getSample (channel, i), plain.getSample (channel, i) * gain) << channel << ":" << i;
}
} // namespace
