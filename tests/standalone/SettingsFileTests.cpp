/*
 * Tests the checks that decide whether a settings file, and the processor state saved in it, can
 * be read back. Most cases start from a real state, taken from a fresh processor and encoded as
 * base64, which is set into the text of a settings file and then spoiled in one way. The checks
 * run on the bare state string, on the file's text in memory and on real files of several kinds.
 * The verdict on the file and the flag on its saved state are separate results, so a file can be
 * sound while its state is damaged. The last tests cover the names for damaged files and a save
 * that is read back.
 */
#include "standalone/SettingsFile.h"

#include "processor/TarvProcessor.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using tarv::settings::Verdict;

/** What the app saves: the processor's own state in the framework's base64. */
juce::String savedState()
{
    TarvProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    // The framework writes the number of bytes in decimal, a dot, and then characters of six bits
    // each. The cases below spoil one of these parts at a time.
    return blob.toBase64Encoding();
}

juce::String base64Of (const juce::MemoryBlock& blob) { return blob.toBase64Encoding(); }

/** A settings file as the framework's PropertiesFile writes it. */
std::string settingsText (const juce::String& state)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val=")"
           + state.toStdString() + R"("/>
</PROPERTIES>
)";
}

tarv::settings::Inspection inspect (const std::string& text)
{
    // Passes the length along with the pointer, so that texts with zero bytes inside reach the
    // check whole instead of ending at the first one.
    return tarv::settings::inspectText (text.data(), text.size());
}

std::string repeated (const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct ValueCase
{
    const char* what;
    juce::String value;
};

TEST (SettingsFile, RestoresOnlyAStateWhoseBase64AndContentAreSound)
{
    const auto state = savedState();
    // The refusals below are edits of this state, so they prove something only if the unedited
    // state passes.
    ASSERT_TRUE (tarv::settings::isRestorableSavedState (state));

    const auto dot = state.indexOfChar ('.');
    // Most cases break the agreement between the count and the characters. With six bits a
    // character, 9 bytes take 12 characters and 8 bytes take 11, so a count that is one too low no
    // longer fits the text after the dot. The last three cases have sound base64 and can be
    // refused only for the content they decode to.
    const ValueCase refused[] {
        { "empty", "" },
        { "no dot", "12" },
        { "no count", ".AAAA" },
        { "a negative count", "-1." },
        { "the lowest 32-bit count", "-2147483648." },
        { "a count that wraps to -1 in 32 bits", "4294967295." },
        { "the highest 32-bit count, with no characters", "2147483647." },
        { "a count of eleven digits", "10000000000.AAAA" },
        { "a count with a sign", "+" + state },
        { "a count after a space", " " + state },
        { "a count of zero", "0." },
        { "one character missing", state.dropLastCharacters (1) },
        { "one character more", state + "A" },
        { "half the characters", state.substring (0, dot + 1 + (state.length() - dot) / 2) },
        { "a character outside the alphabet", state.replaceSection (dot + 20, 1, "=") },
        { "a count one too low", juce::String (state.substring (0, dot).getIntValue() - 1) + state.substring (dot) },
        { "sound base64 of text that is not XML", base64Of (tarv::test::envelope ("not XML")) },
        { "sound base64 of bytes without the envelope", base64Of (juce::MemoryBlock ("<TARV_STATE/>", 13)) },
        { "sound base64 of a state nested too deep",
          base64Of (tarv::test::envelope (repeated ("<a>", tarv::maxStateXmlDepth + 1)
                                          + repeated ("</a>", tarv::maxStateXmlDepth + 1))) },
    };
    for (const auto& c : refused)
        EXPECT_FALSE (tarv::settings::isRestorableSavedState (c.value)) << c.what;
}

struct TextCase
{
    const char* what;
    std::string text;
};

TEST (SettingsFile, ReadsWhatThePropertiesFileWrites)
{
    const auto sound = inspect (settingsText (savedState()));
    EXPECT_EQ (sound.verdict, Verdict::sound);
    EXPECT_FALSE (sound.savedStateDamaged);

    // A file without a saved state is not a damaged one: there is simply nothing to restore.
    const auto noState = inspect ("<PROPERTIES><VALUE name=\"shouldMuteInput\" val=\"0\"/></PROPERTIES>");
    EXPECT_EQ (noState.verdict, Verdict::sound);
    EXPECT_FALSE (noState.savedStateDamaged);

    EXPECT_EQ (inspect ("").verdict, Verdict::absent) << "an empty file holds nothing to keep";
}

TEST (SettingsFile, FlagsADamagedSavedStateInASoundFile)
{
    // Each file is well-formed XML with the right root, so only the saved state may be blamed. The
    // last case has the key twice, the sound value first, and so fails if the check stops at the
    // first match.
    const TextCase cases[] {
        { "a negative count", settingsText ("-1.") },
        { "a count that wraps", settingsText ("4294967295.") },
        { "a state cut short", settingsText (savedState().dropLastCharacters (40)) },
        { "an element for a value", "<PROPERTIES><VALUE name=\"filterState\"><a b=\"-1.\"/></VALUE></PROPERTIES>" },
        { "a second, damaged state after a sound one",
          "<PROPERTIES><VALUE name=\"filterState\" val=\"" + savedState().toStdString()
              + "\"/><VALUE name=\"filterState\" val=\"-1.\"/></PROPERTIES>" },
    };
    for (const auto& c : cases)
    {
        const auto found = inspect (c.text);
        EXPECT_EQ (found.verdict, Verdict::sound) << c.what;
        EXPECT_TRUE (found.savedStateDamaged) << c.what;
    }
}

TEST (SettingsFile, RefusesTextTheFrameworkShouldNotRead)
{
    // The root counts as a level: PROPERTIES around this many nested elements is one level more
    // than the limit. The entity case would grow to only 8 times 8, or 64, letters, so it tests
    // the declaration itself and not a large expansion.
    const auto depth = static_cast<std::size_t> (tarv::maxStateXmlDepth);
    const TextCase cases[] {
        { "not XML", "hello" },
        { "cut off", settingsText (savedState()).substr (0, 200) },
        { "bad UTF-8", "<PROPERTIES><VALUE name=\"\xff\" val=\"0\"/></PROPERTIES>" },
        { "another root", "<SETTINGS><VALUE name=\"shouldMuteInput\" val=\"0\"/></SETTINGS>" },
        { "one level too deep", "<PROPERTIES>" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</PROPERTIES>" },
        { "nested 30,000 deep", repeated ("<a>", 30000) + repeated ("</a>", 30000) },
        { "an entity declaration",
          "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
          "<PROPERTIES><VALUE name=\"x\" val=\"&b;\"/></PROPERTIES>" },
        { "a zero byte", std::string ("<PROPERTIES/>\0<", 15) },
        { "the framework's binary form", std::string ("PROP\1\0\0\0", 8) },
        { "one byte over the cap", "<PROPERTIES/>" + std::string (tarv::settings::maxFileBytes - 12, ' ') },
    };
    for (const auto& c : cases)
        EXPECT_EQ (inspect (c.text).verdict, Verdict::damaged) << c.what;

    // The element is 13 characters long, so padding of the cap less 13 gives exactly the cap. The
    // last case above pads by one more and must be refused; together they pin the limit to the
    // byte.
    EXPECT_EQ (inspect ("<PROPERTIES/>" + std::string (tarv::settings::maxFileBytes - 13, ' ')).verdict, Verdict::sound)
        << "a file at the cap";
}

/** A folder of its own for files of every kind. */
class SettingsFileOnDisk : public testing::Test
{
protected:
    // The assertion stops a test from running without its folder. The test framework builds a new
    // fixture for each test, so no test finds another's files.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File path (const char* name) const { return folder.getChildFile (name); }

    // Only picks an unused name in the temporary directory; the folder itself is made in SetUp.
    juce::File folder = juce::File::createTempFile ("settings");
};

TEST_F (SettingsFileOnDisk, LooksAtEachKindOfFileWithoutBlocking)
{
    const auto regular = path ("regular");
    ASSERT_TRUE (regular.replaceWithText (settingsText (savedState())));
    const auto link = path ("link");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    const auto fifo = path ("fifo");
    // Opening a FIFO for reading normally waits until a writer opens it, and none ever does here.
    // A check that opened it that way would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = path ("huge"); // sparse: a size, no data
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 1LL << 32), 0);

    // A missing file is absent, but a path that leads through a regular file is unreadable: the
    // system reports a different error for it. The device would deliver zeros without end if it
    // were read to its end.
    const struct
    {
        const char* what;
        juce::File file;
        Verdict verdict;
    } cases[] {
        { "a settings file", regular, Verdict::sound },
        { "a symbolic link to one", link, Verdict::sound },
        { "nothing", path ("nothing"), Verdict::absent },
        { "a FIFO with no writer", fifo, Verdict::unreadable },
        { "a folder", folder, Verdict::unreadable },
        { "a device", juce::File ("/dev/zero"), Verdict::unreadable },
        { "a path through a file", regular.getChildFile ("x"), Verdict::unreadable },
        { "a 4 GiB file", huge, Verdict::damaged },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tarv::settings::inspectFile (c.file).verdict, c.verdict) << c.what;
}

/** While it lives, this thread lacks the two capabilities that let root
    pass over a file's mode, as any other user does; it takes them back
    after. Capabilities belong to each thread. */
class WithoutRightToPassOverModes
{
public:
    // If the capabilities cannot be read or lowered, dropped stays false and the destructor
    // changes nothing. The test then finds out for itself whether the mode holds.
    WithoutRightToPassOverModes()
    {
        if (::syscall (SYS_capget, &header, held) != 0)
            return;
        __user_cap_data_struct lowered[2] { held[0], held[1] };
        // Clears the two bits in the effective set only. They stay in the permitted set, which is
        // what allows the destructor to raise them again. Both capabilities have numbers below 32,
        // so they lie in the first of the two words.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall (SYS_capset, &header, lowered) == 0;
    }
    ~WithoutRightToPassOverModes()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, held);
    }

private:
    // The 0 stands for the calling thread, so the object must be destroyed on the thread that made
    // it. Version 3 of the interface uses two data words, hence the arrays of two.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct held[2] {};
    bool dropped = false;
};

TEST_F (SettingsFileOnDisk, AFileTheAppMayNotReadIsUnreadable)
{
    const auto locked = path ("locked");
    ASSERT_TRUE (locked.replaceWithText (settingsText (savedState())));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    // Lives until the end of the test body, so the capabilities are back before TearDown removes
    // the folder.
    const WithoutRightToPassOverModes likeAnyUser;
    // open, not access: access judges root by its permitted capabilities.
    const auto fd = ::open (locked.getFullPathName().toRawUTF8(), O_RDONLY);
    // Closed before the assertion, which would leave the test with the descriptor still open.
    if (fd >= 0)
        ::close (fd);
    ASSERT_LT (fd, 0) << "the test still may read a file of mode 000";
    EXPECT_EQ (tarv::settings::inspectFile (locked).verdict, Verdict::unreadable);
}

TEST_F (SettingsFileOnDisk, KeepsDamagedFilesAsideUnderFreeNames)
{
    const auto settings = path ("Ardyx TARV.settings");
    const auto first = tarv::settings::asideName (settings);
    EXPECT_EQ (first.getFileName(), "Ardyx TARV.settings.damaged");
    // Takes the first name, so that the next call has to find another one. Were the same name
    // returned again, an earlier damaged file could be overwritten.
    ASSERT_TRUE (first.create());
    const auto second = tarv::settings::asideName (settings);
    EXPECT_NE (second, first);
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (second.getParentDirectory(), folder);
}
} // namespace

TEST_F (SettingsFileOnDisk, SavesOnlyWhatItReadsAgain)
{
    const auto file = path ("Ardyx TARV.settings");
    const auto save = [&] (const juce::String& state)
    {
        // A new object for each save, as in a new run of the app: the second save starts from the
        // file the first one left.
        tarv::settings::CappedPropertiesFile settings (file, {});
        settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>");
        settings.setValue (tarv::settings::savedStateKey, state);
        EXPECT_TRUE (settings.saveIfNeeded());
        return tarv::settings::inspectFile (file).verdict;
    };
    // Reads through a new object, so the value comes from the disk and not from the memory of the
    // object that saved it.
    const auto savedValue = [&]
    { return tarv::settings::CappedPropertiesFile (file, {}).getValue (tarv::settings::savedStateKey); };

    // Exactly at the limit. It is no restorable state, having no dot, but the verdict judges only
    // the file, so it is still sound.
    const juce::String longest = juce::String::repeatedString ("A", tarv::settings::maxSavedStateCharacters);
    EXPECT_EQ (save (longest), Verdict::sound);
    EXPECT_EQ (savedValue(), longest);

    EXPECT_EQ (save (longest + "A"), Verdict::sound);
    EXPECT_EQ (savedValue(), "") << "a state too long to read again is dropped";
    EXPECT_TRUE (file.loadFileAsString().contains ("DEVICESETUP")) << "and the other settings are kept";
}
