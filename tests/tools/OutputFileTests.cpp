#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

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
} // namespace
