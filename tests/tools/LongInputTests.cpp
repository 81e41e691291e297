#include "InputFile.h"
#include "RenderCommand.h"

#include <filesystem>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARV_SANITIZED 1
#endif

namespace
{
using namespace tarv::render::testing;

// Memory must not grow with the input. The render runs in a child whose
// address space is capped at 256 MB; holding this input and its output as
// floats, as a render that loads the whole file does, would take 368 MB.
TEST (LongInput, RendersInBoundedMemory)
{
#if TARV_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space, so no cap on it can hold";
#else
    constexpr double rate = 48000.0;
    constexpr juce::int64 frames = 8 * 60 * 48000; // 8 minutes
    constexpr juce::int64 capKb = 256 * 1024;
    static_assert (frames * 2 * sizeof (float) * 2 > capKb * 1024, "a whole-file render would not fit under the cap");

    ScratchFolder folder;
    writeSilentWav (folder.file ("long.wav"), frames, rate);

    // FLAC keeps the silent output small on disk.
    const auto command = "ulimit -v " + juce::String (capKb) + " && exec \"$0\" \"$@\"";
    juce::ChildProcess process;
    ASSERT_TRUE (
        process.start (juce::StringArray { "sh", "-c", command, TARV_RENDER_PATH, folder.path ("long.wav"),
                                           folder.path ("out.flac"), "--quiet", "--at", "60", "capture", "on" }));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (120000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    const auto reader = openAudio (folder.file ("out.flac"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, frames);
    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    EXPECT_EQ (levels[0], juce::Range<float>()) << "silence in, silence out";
    EXPECT_EQ (levels[1], juce::Range<float>());
#endif
}

// A WAV streamed to a pipe keeps its placeholder size of 0xFFFFFFFF however
// long it is. libsndfile takes that size at its word and stops at 4 GB; the
// input goes on to the end of the file. A sparse file stands in for the
// 4 GB of silence, with one loud frame at its very end.
TEST (LongInput, AStreamedWavIsReadPastFourGigabytes)
{
#if TARV_SANITIZED
    GTEST_SKIP() << "reading 4 GB under the sanitizers takes minutes";
#else
    ScratchFolder folder;
    const auto file = folder.file ("streamed.wav");
    writeSilentWav (file, 0, 48000.0);
    juce::MemoryBlock header;
    ASSERT_TRUE (file.loadFileAsData (header));
    putLittleEndian32 (header, 4, 0xffffffff);
    putLittleEndian32 (header, header.getSize() - 4, 0xffffffff);
    constexpr juce::int64 frames = 0x100000000 / 4 + 48000; // a second past 4 GB of 16-bit stereo
    ASSERT_TRUE (file.replaceWithData (header.getData(), header.getSize()));
    std::filesystem::resize_file (file.getFullPathName().toStdString(), header.getSize() + frames * 4 - 4);
    {
        juce::FileOutputStream last (file);
        ASSERT_TRUE (last.openedOk());
        last.setPosition (last.getFile().getSize());
        last.writeShort (0x4000);  // left, 0.5
        last.writeShort (-0x4000); // right, -0.5
    }

    const auto input = tarv::render::openInputFile (file);
    EXPECT_EQ (input->getPromisedLength(), std::nullopt);
    juce::AudioBuffer<float> block (2, 1 << 16);
    int got = 0;
    while ((got = input->read (block, block.getNumSamples())) == block.getNumSamples())
        ;
    EXPECT_EQ (input->getFramesRead(), frames);
    ASSERT_GT (got, 0);
    EXPECT_EQ (block.getSample (0, got - 1), 0.5f);
    EXPECT_EQ (block.getSample (1, got - 1), -0.5f);
    EXPECT_FALSE (input->endedEarly());
#endif
}
} // namespace
