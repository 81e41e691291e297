#include "RenderCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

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

/** A 16-bit stereo WAV of frames of silence that costs no disk: JUCE writes
    the header of an empty file, the sizes in it are set for frames, and the
    file is extended to hold them as a sparse file (a hole reads as zeros). */
void writeSilentWav (const juce::File& file, juce::int64 frames, double sampleRate)
{
    writeWav (file, juce::AudioBuffer<float> (2, 0), sampleRate, 16);
    juce::MemoryBlock header;
    ASSERT_TRUE (file.loadFileAsData (header));
    const auto headerSize = header.getSize();
    ASSERT_EQ (std::memcmp (header.begin() + headerSize - 8, "data", 4), 0) << "the data chunk ends the header";

    const auto dataBytes = static_cast<juce::uint32> (frames * 4);
    putLittleEndian32 (header, 4, static_cast<juce::uint32> (headerSize - 8) + dataBytes);
    putLittleEndian32 (header, headerSize - 4, dataBytes);
    ASSERT_TRUE (file.replaceWithData (header.getData(), headerSize));
    std::filesystem::resize_file (file.getFullPathName().toStdString(), headerSize + dataBytes);
}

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
    ASSERT_TRUE (process.start (juce::StringArray { "sh", "-c", command, TARV_RENDER_PATH, folder.path ("long.wav"),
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
} // namespace
