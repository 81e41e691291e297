/*
 * Checks the --preset option from outside, by running the built command-line renderer as a child
 * process and looking at its exit code, its messages and the WAV files it writes. The fixture
 * gives each test two temporary files and a string for the output, which is shown when a check
 * fails.
 */
#include "processor/FactoryPresets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
/** Runs the built tarv-render; its exit code, and what it printed on both
    streams. */
int runRender (const juce::StringArray& arguments, juce::String& printed)
{
    juce::StringArray command { TARV_RENDER_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    // The tests expect exit codes 0, 1 and 2, so -1 cannot pass for one of them.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    // Reading comes before waiting: it drains the pipe while the child runs, so a child that
    // prints a lot cannot block on a full pipe.
    printed = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return static_cast<int> (process.getExitCode());
}

class RenderPresetOption : public testing::Test
{
protected:
    juce::TemporaryFile first { ".wav" }, second { ".wav" };
    juce::String printed;
};

// --preset NAME and --preset FILE start the demo from the same state, and a
// preset is heard: the render differs from the one without it.
TEST_F (RenderPresetOption, ANameAndItsFileRenderTheSameAudioAndDifferFromNoPreset)
{
    const auto& preset = tarv::factoryPresets().front();
    const auto file = juce::File (TARV_PRESETS_DIR).getChildFile ("vst3/" + juce::String (preset.name) + ".vstpreset");

    ASSERT_EQ (runRender ({ "--demo", first.getFile().getFullPathName(), "--preset", preset.name, "--quiet" }, printed),
               0)
        << printed;
    ASSERT_EQ (
        runRender ({ "--demo", second.getFile().getFullPathName(), "--preset", file.getFullPathName(), "--quiet" },
                   printed),
        0)
        << printed;
    juce::MemoryBlock byName, byFile;
    ASSERT_TRUE (first.getFile().loadFileAsData (byName));
    ASSERT_TRUE (second.getFile().loadFileAsData (byFile));
    // Two empty or header-only files would also compare equal, so the size is checked first.
    EXPECT_GT (byName.getSize(), 1000u);
    EXPECT_TRUE (byName == byFile);

    // This overwrites the second file, whose earlier content is already held in byFile.
    ASSERT_EQ (runRender ({ "--demo", second.getFile().getFullPathName(), "--quiet" }, printed), 0) << printed;
    juce::MemoryBlock plain;
    ASSERT_TRUE (second.getFile().loadFileAsData (plain));
    EXPECT_FALSE (plain == byName) << "the preset changed nothing";
}

TEST_F (RenderPresetOption, AnUnknownNameIsAnErrorThatListsThePresets)
{
    EXPECT_EQ (runRender ({ "--demo", first.getFile().getFullPathName(), "--preset", "Dub Thro" }, printed), 1);
    EXPECT_TRUE (printed.contains ("tarv-render: error: \"Dub Thro\" is neither a factory preset")) << printed;
    EXPECT_TRUE (printed.contains ("Dub Throw")) << printed;

    // With no value after the option the exit code is 2, while a value that names no preset gives
    // 1.
    EXPECT_EQ (runRender ({ "--demo", first.getFile().getFullPathName(), "--preset" }, printed), 2);
    EXPECT_TRUE (printed.contains ("--preset needs a value")) << printed;
}
} // namespace
