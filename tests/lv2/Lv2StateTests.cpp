/*
 * Checks what the plug-in does with a state it is handed back: an intact one must bring the saved
 * values to a fresh instance, and a damaged one must leave the current values alone. The tests
 * move parameters away from their defaults, save the state as a string, restore that string or an
 * altered one, then save again and compare the strings. Size prefixes that could abort the process
 * are tried in child processes that first lower their own address space limit.
 */
#include "Lv2Bundle.h"
#include "StateText.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 256;

/** Moves a few parameters away from their defaults and plays a block. */
void setNonDefaultValues (lv2host::Lv2TestHost& host, lv2host::Lv2Instance& instance)
{
    const lv2host::Channels silence (2, std::vector<float> (blockLength, 0.0f));
    lv2host::Channels output;
    // The values travel as events of this block, so the block has to run before a saved state can
    // show them.
    instance.process (silence, output,
                      { { host.parameterUri ("start"), 4.0f },
                        { host.parameterUri ("cutoff"), 880.0f },
                        { host.parameterUri ("roomTime"), 3.2f },
                        { host.parameterUri ("manualMode"), 0.0f },
                        { host.parameterUri ("output"), -7.5f } });
}

// Wraps a text as a state with a single property, under the same key and type as a real one, so
// that a test can alter the text alone.
lv2host::SavedState withStateString (lv2host::Lv2Instance& instance, const std::string& text)
{
    const auto& bytes = text.c_str();
    // The extra byte takes in the terminating null, which belongs to an LV2 string atom's body. An
    // empty text therefore becomes one zero byte, not an empty value.
    return { { instance.stateStringKey(),
               instance.urids().map (LV2_ATOM__String),
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
               { bytes, bytes + text.size() + 1 } } };
}
} // namespace

TEST_F (TarvLv2Bundle, StateSavedThroughLv2RestoresTheSameValues)
{
    const auto original = host.createInstance (sampleRate, blockLength);
    setNonDefaultValues (host, *original);
    const auto saved = original->saveState();
    const auto xml = lv2test::stateXml (original->stateString (saved));
    ASSERT_FALSE (xml.empty()) << "the state string is JUCE's text form of the binary envelope";
    // 4 and 880 are exact as floats, so comparing with doubles is sound. A value such as 3.2f
    // would not equal the double 3.2.
    EXPECT_EQ (lv2test::savedParameter (xml, "start"), 4.0);
    EXPECT_EQ (lv2test::savedParameter (xml, "cutoff"), 880.0);

    // The new instance must differ from the saved state first, or the equality after the restore
    // would prove nothing. The saved keys are URIDs and mean the same here because both instances
    // use the host's one map.
    const auto restored = host.createInstance (sampleRate, blockLength);
    ASSERT_NE (restored->stateString (restored->saveState()), original->stateString (saved))
        << "a fresh instance starts at the defaults";
    ASSERT_EQ (restored->restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (restored->stateString (restored->saveState()), original->stateString (saved));
}

TEST_F (TarvLv2Bundle, DamagedStateChangesNothing)
{
    const auto instance = host.createInstance (sampleRate, blockLength);
    setNonDefaultValues (host, *instance);
    // This string is the reference for each case below. The cases share one instance, so it must
    // still hold these values when the next case starts.
    const auto before = instance->saveState();
    const auto text = instance->stateString (before);
    const auto stringType = instance->urids().map (LV2_ATOM__String);

    struct Case
    {
        const char* name;
        lv2host::SavedState state;
    };
    const Case cases[] = {
        { "no properties", {} },
        { "the state as an integer",
          { { instance->stateStringKey(), instance->urids().map (LV2_ATOM__Int), 0, { 1, 0, 0, 0 } } } },
        { "empty text", withStateString (*instance, "") },
        { "no length prefix", withStateString (*instance, "ABCDEFGH") },
        { "text cut in half", withStateString (*instance, text.substr (0, text.size() / 2)) },
        { "every other character", withStateString (*instance,
                                                    [&]
                                                    {
                                                        // The length prefix and its dot stay intact, and
                                                        // from the first character after the dot every
                                                        // second one becomes Q. This reaches the decoder
                                                        // with a plausible length but wrong content.
                                                        auto t = text;
                                                        for (auto i = t.find ('.') + 1; i < t.size(); i += 2)
                                                            t[i] = 'Q';
                                                        return t;
                                                    }()) },
        { "a length prefix far beyond the text",
          withStateString (*instance, "4000." + text.substr (text.find ('.') + 1)) },
        { "a state of another plug-in",
          { { instance->urids().map ("urn:example:other:StateString"), stringType, 0, { 'x', 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        instance->restoreState (c.state); // whatever status it reports, it must change nothing
        EXPECT_EQ (instance->stateString (instance->saveState()), text);

        // A block is played after each restore as well, since a bad restore could upset the audio
        // without showing in the saved string.
        const lv2host::Channels input (2, std::vector<float> (blockLength, 0.25f));
        lv2host::Channels output;
        instance->process (input, output);
        for (const auto& channel : output)
            for (const float y : channel)
                ASSERT_TRUE (std::isfinite (y));
    }
}

namespace
{
/** Keeps this process's address space to what it uses now plus some room,
    so that an allocation the size of a damaged claim fails instead of being
    granted and never touched. */
void limitAddressSpaceToCurrentUsePlus (rlim_t room)
{
    // The first field of statm is the process's total virtual size in pages, the quantity that
    // RLIMIT_AS bounds. If it cannot be read, pages stays 0 and the limit is the room alone.
    long pages = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    // With 50000 pages of 4096 bytes and 512 MiB of room, the soft limit is 204800000 + 536870912
    // = 741670912 bytes.
    const rlimit limit { static_cast<rlim_t> (pages) * static_cast<rlim_t> (sysconf (_SC_PAGESIZE)) + room,
                         RLIM_INFINITY };
    setrlimit (RLIMIT_AS, &limit);
}
} // namespace

TEST_F (TarvLv2Bundle, AStateStringWhoseSizePrefixTheTextCannotHoldChangesNothing)
{
    // The decoder must refuse these before allocating what they claim, and
    // never throw into the host. Each restore runs in a child process, so
    // that an abort shows as a failed case.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto instance = host.createInstance (sampleRate, blockLength);
    setNonDefaultValues (host, *instance);
    const auto text = instance->stateString (instance->saveState());
    // The text after the dot is kept unchanged, and each prefix below brings its own dot.
    const auto body = text.substr (text.find ('.') + 1);

    // The plain numbers are negative or sit at the top of the 32-bit and 64-bit ranges, and the
    // longest one overflows 64 bits. The last three are spellings that a lenient parser such as
    // strtol would read as 1, 12 and 12.
    const char* const prefixes[] {
        "-1.",  "-2147483648.", "4294967295.", "2147483647.", "18446744073709551615.", "99999999999999999999999.",
        "1e9.", " 12.",         "+12."
    };

    // In the threadsafe style the child runs this test again from its start up to the statement,
    // so it builds its own instance and reference text. The address space limit thus stays out of
    // the parent. The exit code carries the verdict, 0 for an unchanged state, and _Exit leaves
    // without running destructors or exit handlers.
    for (const auto* prefix : prefixes)
    {
        SCOPED_TRACE (prefix);
        EXPECT_EXIT (
            {
                limitAddressSpaceToCurrentUsePlus (rlim_t { 512 } << 20);
                instance->restoreState (withStateString (*instance, prefix + body));
                std::_Exit (instance->stateString (instance->saveState()) == text ? 0 : 1);
            },
            testing::ExitedWithCode (0), "");
    }
}
